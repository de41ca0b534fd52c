// A message's Markdown cut into blocks line by line: quotes and list items hold further
// blocks; paragraphs, headings and code hold text. Each line is read once against the
// containers still open, which never nest more than NESTING_MAX deep (a deeper `>` or list
// marker stays text), so the time grows with the text's length alone. The text of paragraphs
// and headings is parsed once all blocks are known, with the link definitions found among them.
import { parseInline, unescapeText } from './markdown-inline';
import { type Block, type Definitions, NESTING_MAX, normalizeLabel } from './markdown-nodes';

type Leaf =
  | { type: 'paragraph'; lines: string[] }
  | { type: 'heading'; text: string }
  | { type: 'rule' }
  | { type: 'fence'; char: string; length: number; indent: number; lang: string; lines: string[] }
  | { type: 'indented'; lines: string[] }
  | { type: 'html'; end: RegExp | null; lines: string[] };
interface Root {
  type: 'root';
  children: Child[];
}
interface Quote {
  type: 'quote';
  children: Child[];
}
interface List {
  type: 'list';
  ordered: boolean;
  /** The bullet, or the character after an ordered list's numbers: a different one starts a new list. */
  marker: string;
  start: number;
  loose: boolean;
  items: Item[];
}
interface Item {
  type: 'item';
  list: List;
  /** The columns a line needs to be indented by to go on in the item. */
  indent: number;
  children: Child[];
}
type Child = Leaf | Quote | List;
type Container = Root | Quote | List | Item;

const TAB = 4;
const HEADING = /#{1,6}(?=[ \t]|$)/y;
const FENCE = /`{3,}(?=[^`]*$)|~{3,}/y;
const FENCE_CLOSE = /(`{3,}|~{3,})[ \t]*$/y;
const SETEXT = /(?:=+|-+)[ \t]*$/y;
const RULE = /(?:\*[ \t]*){3,}$|(?:-[ \t]*){3,}$|(?:_[ \t]*){3,}$/y;
// Lines that open with HTML: the kinds of start, each with the text that ends the block (null: a
// blank line) and whether it may end a paragraph. Their text is shown as it is, Markdown and all.
const HTML_BLOCKS: { start: RegExp; end: RegExp | null; interrupts: boolean }[] = [
  { start: /<(?:script|pre|style|textarea)(?:[ \t>]|$)/iy, end: /<\/(?:script|pre|style|textarea)>/i, interrupts: true },
  { start: /<!--/y, end: /-->/, interrupts: true },
  { start: /<\?/y, end: /\?>/, interrupts: true },
  { start: /<![A-Za-z]/y, end: />/, interrupts: true },
  { start: /<!\[CDATA\[/y, end: /\]\]>/, interrupts: true },
  {
    start:
      /<\/?(?:address|article|aside|base|basefont|blockquote|body|caption|center|col|colgroup|dd|details|dialog|dir|div|dl|dt|fieldset|figcaption|figure|footer|form|frame|frameset|h[1-6]|head|header|hr|html|iframe|legend|li|link|main|menu|menuitem|nav|noframes|ol|optgroup|option|p|param|search|section|summary|table|tbody|td|tfoot|th|thead|title|tr|track|ul)(?:[ \t]|\/?>|$)/iy,
    end: null,
    interrupts: true,
  },
  {
    start:
      /(?:<[A-Za-z][A-Za-z0-9-]*(?:[ \t]+[A-Za-z_:][\w.:-]*(?:[ \t]*=[ \t]*(?:[^ \t"'=<>`]+|'[^']*'|"[^"]*"))?)*[ \t]*\/?>|<\/[A-Za-z][A-Za-z0-9-]*[ \t]*>)[ \t]*$/y,
    end: null,
    interrupts: false,
  },
];
const BULLET = /[-+*](?=[ \t]|$)/y;
const ORDERED = /(\d{1,9})([.)])(?=[ \t]|$)/y;
// `[label]: address "title"` on one line; an address holds parentheses only in pairs.
const DEFINITION =
  /^\[((?:[^\\[\]]|\\.){1,999})\]:[ \t]*(?:<([^<>\n]*)>|((?:[^ \t<()]|\([^ \t()]*\))(?:[^ \t()]|\([^ \t()]*\))*))(?:[ \t]+(?:"[^"]*"|'[^']*'|\([^()]*\)))?[ \t]*$/;

/** One line being read, with the columns its tabs stand for. */
class Line {
  offset = 0;
  column = 0;
  /** The next character that is not a space or tab, and its column. */
  next = 0;
  nextColumn = 0;

  constructor(public text: string) {
    this.findNext();
  }

  get indent(): number {
    return this.nextColumn - this.column;
  }

  get blank(): boolean {
    return this.next === this.text.length;
  }

  get char(): string {
    return this.text[this.next];
  }

  /** Whether `pattern` (sticky) matches at the next character; answers the match. */
  match(pattern: RegExp): RegExpExecArray | null {
    pattern.lastIndex = this.next;
    return pattern.exec(this.text);
  }

  private findNext(): void {
    let at = this.offset;
    let column = this.column;
    for (; at < this.text.length; at++) {
      if (this.text[at] === ' ') column++;
      else if (this.text[at] === '\t') column += TAB - (column % TAB);
      else break;
    }
    this.next = at;
    this.nextColumn = column;
  }

  /** Moves on by `columns`; a tab that reaches past them is split into spaces. */
  advance(columns: number): void {
    for (let left = columns; left > 0 && this.offset < this.text.length; ) {
      if (this.text[this.offset] === '\t') {
        const width = TAB - (this.column % TAB);
        if (width > left) {
          this.text = `${this.text.slice(0, this.offset)}${' '.repeat(width)}${this.text.slice(this.offset + 1)}`;
          continue;
        }
        left -= width;
        this.column += width;
      } else {
        left--;
        this.column++;
      }
      this.offset++;
    }
    this.findNext();
  }

  /** Moves on to the next character that is not a space or tab. */
  skipSpace(): void {
    this.advance(this.indent);
  }

  /** Moves past a quote's `>` and the one space or tab after it. */
  skipQuoteMarker(): void {
    this.skipSpace();
    this.advance(1);
    if (this.text[this.offset] === ' ' || this.text[this.offset] === '\t') this.advance(1);
  }

  /** The line from the reading position on. */
  rest(): string {
    return this.text.slice(this.offset);
  }
}

/** A heading's text without its opening and closing `#` runs. */
function headingText(line: string): string {
  let text = line.trim();
  let end = text.length;
  while (end > 0 && text[end - 1] === '#') end--;
  if (end === 0) return '';
  if (end < text.length && (text[end - 1] === ' ' || text[end - 1] === '\t')) text = text.slice(0, end);
  return text.trim();
}

class BlockParser {
  private readonly root: Root = { type: 'root', children: [] };
  /** The containers the last line went on in, outermost first. */
  private readonly open: Container[] = [this.root];
  /** The leaf block still taking lines, the last child of the innermost container. */
  private leaf: Leaf | null = null;
  private previousBlank = false;
  readonly definitions: Definitions = new Map();

  parse(text: string): Block[] {
    const lines = text.split(/\r\n|\r|\n/);
    // A line end after the last line starts no further line.
    if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
    for (const line of lines) this.line(new Line(line));
    this.closeLeaf();
    return this.blocks(this.root.children);
  }

  private line(line: Line): void {
    const afterBlank = this.previousBlank;
    this.previousBlank = false;
    let matched = 1;
    while (matched < this.open.length && this.goesOn(this.open[matched], line)) matched++;
    const allMatched = matched === this.open.length;
    const leaf = this.leaf;
    if (allMatched && leaf?.type === 'fence') return this.fenceLine(leaf, line);
    if (allMatched && leaf?.type === 'html' && !(leaf.end === null && line.blank)) return this.htmlLine(leaf, line);
    if (allMatched && leaf?.type === 'indented' && (line.blank || line.indent >= TAB)) {
      line.advance(Math.min(TAB, line.indent));
      leaf.lines.push(line.rest());
      return;
    }
    // The paragraph this line may go on in, were it not a start of something new.
    const paragraph = allMatched && leaf?.type === 'paragraph' ? leaf : null;
    let depth = this.open.slice(0, matched).filter((c) => c.type === 'quote' || c.type === 'item').length;
    let started = false;
    for (;;) {
      if (line.indent >= TAB) {
        if (this.leaf?.type === 'paragraph' || line.blank) break;
        this.closeFrom(matched);
        line.advance(TAB);
        return this.addLeaf({ type: 'indented', lines: [line.rest()] }, afterBlank);
      }
      if (line.blank) break;
      if (line.char === '>' && depth < NESTING_MAX) {
        this.closeFrom(matched);
        line.skipQuoteMarker();
        const quote: Quote = { type: 'quote', children: [] };
        this.addChild(quote, afterBlank);
        this.open.push(quote);
        matched = this.open.length;
        depth++;
        started = true;
        continue;
      }
      const heading = line.match(HEADING);
      if (heading) {
        this.closeFrom(matched);
        return this.addLeaf({ type: 'heading', text: headingText(line.text.slice(line.next + heading[0].length)) }, afterBlank);
      }
      const fence = line.match(FENCE);
      if (fence) {
        this.closeFrom(matched);
        const lang = unescapeText(
          line.text
            .slice(line.next + fence[0].length)
            .trim()
            .split(/\s/)[0],
        );
        return this.addLeaf({ type: 'fence', char: fence[0][0], length: fence[0].length, indent: line.indent, lang, lines: [] }, afterBlank);
      }
      // The paragraph above an underline is a heading, unless it was only link definitions.
      const interrupting = !started && paragraph !== null && this.leaf === paragraph;
      const html = HTML_BLOCKS.find((kind) => (kind.interrupts || !interrupting) && line.match(kind.start));
      if (html) {
        this.closeFrom(matched);
        this.addLeaf({ type: 'html', end: html.end, lines: [] }, afterBlank);
        return this.htmlLine(this.leaf as Leaf & { type: 'html' }, line);
      }
      if (interrupting && line.match(SETEXT) && this.takeDefinitions(paragraph)) {
        // The paragraph is its container's last child.
        const top = this.open[this.open.length - 1] as Root | Quote | Item;
        top.children[top.children.length - 1] = { type: 'heading', text: paragraph.lines.join('\n').trim() };
        this.leaf = null;
        return;
      }
      if (line.match(RULE)) {
        this.closeFrom(matched);
        return this.addLeaf({ type: 'rule' }, afterBlank);
      }
      if (depth < NESTING_MAX && this.startItem(line, matched, interrupting, afterBlank)) {
        matched = this.open.length;
        depth++;
        started = true;
        continue;
      }
      break;
    }
    // A line that starts nothing and does not fit the open containers goes on in their paragraph.
    if (!started && !allMatched && !line.blank && this.leaf?.type === 'paragraph') {
      this.leaf.lines.push(line.text.slice(line.next));
      return;
    }
    this.closeFrom(matched);
    if (line.blank) {
      this.closeLeaf();
      // A marker with nothing after it is no blank line between blocks.
      this.previousBlank = !started;
    } else if (this.leaf?.type === 'paragraph') this.leaf.lines.push(line.text.slice(line.next));
    else this.addLeaf({ type: 'paragraph', lines: [line.text.slice(line.next)] }, afterBlank);
  }

  /** Whether the line goes on in `container`, reading past its marker or indentation if so. */
  private goesOn(container: Container, line: Line): boolean {
    switch (container.type) {
      case 'quote':
        if (line.indent >= TAB || line.char !== '>') return false;
        line.skipQuoteMarker();
        return true;
      case 'item':
        // An item goes on over a blank line, unless it is still empty.
        if (line.blank) {
          if (container.children.length === 0) return false;
          line.skipSpace();
          return true;
        }
        if (line.indent < container.indent) return false;
        line.advance(container.indent);
        return true;
      default:
        return true;
    }
  }

  /**
   * Starts a list item at the line's next character when there is one; `interrupting` when it
   * would end a paragraph, which only a non-empty item, numbered from 1 if numbered, may.
   */
  private startItem(line: Line, matched: number, interrupting: boolean, afterBlank: boolean): boolean {
    const bullet = line.match(BULLET);
    const ordered = bullet ? null : line.match(ORDERED);
    const marker = bullet?.[0] ?? ordered?.[2];
    if (!marker) return false;
    const start = ordered ? Number(ordered[1]) : 1;
    const width = (bullet ?? (ordered as RegExpExecArray))[0].length;
    const markerIndent = line.indent;
    // The columns of space after the marker, and whether anything follows them.
    let at = line.next + width;
    let column = line.nextColumn + width;
    for (; line.text[at] === ' ' || line.text[at] === '\t'; at++) column += line.text[at] === '\t' ? TAB - (column % TAB) : 1;
    const spaces = column - line.nextColumn - width;
    const empty = at === line.text.length;
    if (interrupting && (empty || (ordered && start !== 1))) return false;
    this.closeFrom(matched);
    line.skipSpace();
    line.advance(width);
    // Five or more spaces after the marker: the item holds indented code, one column in.
    const padding = empty || spaces > TAB ? 1 : spaces;
    if (!empty) line.advance(padding);
    const top = this.open[this.open.length - 1];
    let list = top.type === 'list' && top.marker === marker && top.ordered === Boolean(ordered) ? top : null;
    if (!list) {
      list = { type: 'list', ordered: Boolean(ordered), marker, start, loose: false, items: [] };
      this.addChild(list, afterBlank);
      this.open.push(list);
    } else if (afterBlank) list.loose = true;
    this.leaf = null;
    const item: Item = { type: 'item', list, indent: markerIndent + width + padding, children: [] };
    list.items.push(item);
    this.open.push(item);
    return true;
  }

  private fenceLine(fence: Leaf & { type: 'fence' }, line: Line): void {
    const close = line.indent < TAB ? line.match(FENCE_CLOSE) : null;
    if (close && close[1][0] === fence.char && close[1].length >= fence.length) {
      this.leaf = null;
      return;
    }
    line.advance(Math.min(fence.indent, line.indent));
    fence.lines.push(line.rest());
  }

  /** A line of an HTML block, which ends the block when it holds the block's end. */
  private htmlLine(html: Leaf & { type: 'html' }, line: Line): void {
    const text = line.rest();
    html.lines.push(text);
    if (html.end?.test(text)) this.leaf = null;
  }

  /** Closes the open leaf and the containers from `depth` on. */
  private closeFrom(depth: number): void {
    if (depth >= this.open.length) return;
    this.closeLeaf();
    this.open.length = depth;
  }

  private closeLeaf(): void {
    const leaf = this.leaf;
    this.leaf = null;
    if (leaf?.type === 'paragraph') this.takeDefinitions(leaf);
    if (leaf?.type === 'indented') while (leaf.lines.length && !leaf.lines[leaf.lines.length - 1].trim()) leaf.lines.pop();
  }

  /** Moves the link definitions a paragraph starts with into the definitions; answers whether text is left. */
  private takeDefinitions(paragraph: Leaf & { type: 'paragraph' }): boolean {
    let taken = 0;
    for (const line of paragraph.lines) {
      const definition = DEFINITION.exec(line);
      if (!definition) break;
      const label = normalizeLabel(definition[1]);
      if (label && !this.definitions.has(label)) this.definitions.set(label, unescapeText(definition[2] ?? definition[3]));
      taken++;
    }
    paragraph.lines.splice(0, taken);
    return paragraph.lines.length > 0;
  }

  /** Adds a block to the innermost container that can hold it, ending a list it cannot go into. */
  private addChild(child: Child, afterBlank: boolean): void {
    this.closeLeaf();
    let top = this.open[this.open.length - 1];
    while (top.type === 'list') {
      this.open.pop();
      top = this.open[this.open.length - 1];
    }
    // Blocks of one item apart by a blank line make its list loose.
    if (top.type === 'item' && top.children.length > 0 && afterBlank) top.list.loose = true;
    top.children.push(child);
  }

  private addLeaf(leaf: Leaf, afterBlank: boolean): void {
    this.addChild(leaf, afterBlank);
    if (leaf.type !== 'heading' && leaf.type !== 'rule') this.leaf = leaf;
  }

  private blocks(children: Child[]): Block[] {
    const blocks: Block[] = [];
    for (const child of children) {
      switch (child.type) {
        case 'paragraph':
          if (child.lines.length) blocks.push({ type: 'paragraph', children: parseInline(child.lines.join('\n').trimEnd(), this.definitions) });
          break;
        case 'heading':
          blocks.push({ type: 'heading', children: parseInline(child.text, this.definitions) });
          break;
        case 'rule':
          blocks.push(child);
          break;
        case 'fence':
        case 'indented':
          blocks.push({ type: 'codeBlock', value: child.lines.join('\n'), lang: child.type === 'fence' ? child.lang : '' });
          break;
        case 'html':
          blocks.push({ type: 'html', value: child.lines.join('\n') });
          break;
        case 'quote':
          blocks.push({ type: 'quote', children: this.blocks(child.children) });
          break;
        case 'list':
          blocks.push({
            type: 'list',
            ordered: child.ordered,
            start: child.start,
            loose: child.loose,
            items: child.items.map((item) => this.blocks(item.children)),
          });
          break;
      }
    }
    return blocks;
  }
}

/** The blocks of a message's Markdown. */
export function parseMarkdown(text: string): Block[] {
  return new BlockParser().parse(text);
}
