// The text of a paragraph or heading parsed into marks, code, links and breaks in one pass.
// Every closing search runs forward and is never repeated by a later opener of the same kind
// (a search that ran to the end is remembered), emphasis is matched with a floor per kind of
// closer, and marks nest at most NESTING_MAX deep, so the time grows with the text's length alone.
import { decodeNamedCharacterReference } from 'decode-named-character-reference';
import { type Definitions, type Inline, NESTING_MAX, normalizeLabel } from './markdown-nodes';

/** A node in the line of nodes being built; delimiter runs and brackets stay text until they match. */
interface Piece {
  /** The node, or the pieces inside marks dropped past the nesting bound: kept together, they are read once more at the end only. */
  node: Inline | Piece[];
  /** How many marks deep the node is. */
  depth: number;
  /** Whether following plain text may be added to this text node. */
  open: boolean;
  prev: Piece | null;
  next: Piece | null;
}

interface Delimiter {
  piece: Piece & { node: Extract<Inline, { type: 'text' }> };
  char: '*' | '_';
  /** Characters left in the run, and the run's length as written. */
  count: number;
  length: number;
  canOpen: boolean;
  canClose: boolean;
  prev: Delimiter | null;
  next: Delimiter | null;
}

interface Bracket {
  piece: Piece;
  image: boolean;
  /** Where the link text starts. */
  at: number;
  /** The last delimiter before the bracket. */
  below: Delimiter | null;
}

const PLAIN = /[^\n\\`*_[\]!<&]+/y;
const ESCAPABLE = /[!-/:-@[-`{-~]/;
const ENTITY = /&(?:#[xX]([0-9a-fA-F]{1,6})|#([0-9]{1,7})|([A-Za-z][A-Za-z0-9]{0,31}));/y;
const ESCAPE_OR_ENTITY = /\\([!-/:-@[-`{-~])|&(?:#[xX]([0-9a-fA-F]{1,6})|#([0-9]{1,7})|([A-Za-z][A-Za-z0-9]{0,31}));/g;
const AUTOLINK = /<([A-Za-z][A-Za-z0-9+.-]{1,31}:[^\s<>\p{Cc}]*)>/uy;
const EMAIL = /<([a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*)>/y;
const BACKTICKS = /`+/g;
const PUNCTUATION = /[\p{P}\p{S}]/u;
const SPACE = /\s/u;
/** Parentheses a link address may nest. */
const PARENS_MAX = 32;
const LABEL_MAX = 999;

/** The character a reference like `&amp;`, `&#60;` or `&#x3C;` stands for (its digits or name given), or null. */
function entityValue(hex: string | undefined, decimal: string | undefined, name: string | undefined): string | null {
  if (name) return decodeNamedCharacterReference(name) || null;
  const code = Number.parseInt(hex ?? decimal ?? '', hex ? 16 : 10);
  return code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ? '\uFFFD' : String.fromCodePoint(code);
}

/** A link address or code language as written, with its escapes and character references resolved. */
export function unescapeText(text: string): string {
  return text.replace(
    ESCAPE_OR_ENTITY,
    (whole, escaped?: string, hex?: string, decimal?: string, name?: string) => escaped ?? entityValue(hex, decimal, name) ?? whole,
  );
}

/** The text of inline nodes without their marks, as an image shows it in place of the picture. */
export function plainText(nodes: Inline[]): string {
  return nodes
    .map((node) => {
      switch (node.type) {
        case 'text':
        case 'code':
          return node.value;
        case 'break':
          return '\n';
        case 'image':
          return node.alt;
        default:
          return plainText(node.children);
      }
    })
    .join('');
}

class InlineParser {
  private pos = 0;
  private head: Piece | null = null;
  private tail: Piece | null = null;
  private lastDelimiter: Delimiter | null = null;
  private readonly brackets: Bracket[] = [];
  /** Brackets below this index open no link: a link was made after them, and links do not nest. */
  private linkFloor = 0;
  /** Where the last bracket that was not escaped stands, to tell a reference label from nested brackets. */
  private lastBracketAt = -1;
  /** Lengths of backtick runs that no later run closes, and title quotes no later quote closes. */
  private readonly unclosedCode = new Set<number>();
  private readonly unclosedTitles = new Set<string>();

  constructor(
    private readonly text: string,
    private readonly definitions: Definitions,
  ) {}

  parse(): Inline[] {
    while (this.pos < this.text.length) this.step();
    this.processEmphasis(null);
    return this.nodesFrom(this.head, null);
  }

  private step(): void {
    const c = this.text[this.pos];
    switch (c) {
      case '\n':
        return this.lineEnd();
      case '\\':
        return this.escape();
      case '`':
        return this.codeSpan();
      case '*':
      case '_':
        return this.delimiterRun(c);
      case '[':
        return this.openBracket(false);
      case '!':
        return this.text[this.pos + 1] === '[' ? this.openBracket(true) : this.literal('!', 1);
      case ']':
        return this.closeBracket();
      case '<':
        return this.autolink();
      case '&':
        return this.entity();
      default: {
        PLAIN.lastIndex = this.pos;
        const run = (PLAIN.exec(this.text) as RegExpExecArray)[0];
        return this.literal(run, run.length);
      }
    }
  }

  // The line of pieces

  private append(piece: Piece): Piece {
    piece.prev = this.tail;
    if (this.tail) this.tail.next = piece;
    else this.head = piece;
    this.tail = piece;
    return piece;
  }

  private add(node: Inline, depth = 0): Piece {
    return this.append({ node, depth, open: false, prev: null, next: null });
  }

  /** Plain text, added to the last text node while it takes more; moves on by `advance`. */
  private literal(value: string, advance: number): void {
    this.pos += advance;
    const tail = this.tail;
    if (tail?.open && !Array.isArray(tail.node) && tail.node.type === 'text') tail.node.value += value;
    else this.append({ node: { type: 'text', value }, depth: 0, open: true, prev: null, next: null });
  }

  private remove(piece: Piece): void {
    if (piece.prev) piece.prev.next = piece.next;
    else this.head = piece.next;
    if (piece.next) piece.next.prev = piece.prev;
    else this.tail = piece.prev;
  }

  /** The nodes from `first` up to `stop`, neighbouring texts joined. */
  private nodesFrom(first: Piece | null, stop: Piece | null): Inline[] {
    const into: Inline[] = [];
    // Pieces still to read, the next one last; a group's pieces take its place, so nesting costs no recursion.
    const todo: Piece[] = [];
    for (let piece = first; piece && piece !== stop; piece = piece.next) todo.push(piece);
    todo.reverse();
    for (let piece = todo.pop(); piece; piece = todo.pop()) {
      const node = piece.node;
      if (Array.isArray(node)) {
        for (let i = node.length - 1; i >= 0; i--) todo.push(node[i]);
        continue;
      }
      const last = into[into.length - 1];
      if (node.type === 'text' && !node.value) continue;
      if (node.type === 'text' && last?.type === 'text') into[into.length - 1] = { type: 'text', value: last.value + node.value };
      else into.push(node);
    }
    return into;
  }

  private depthFrom(first: Piece | null, stop: Piece | null): number {
    let depth = 0;
    for (let piece = first; piece && piece !== stop; piece = piece.next) depth = Math.max(depth, piece.depth);
    return depth;
  }

  // Plain constructs

  private lineEnd(): void {
    // Spaces and tabs at a line's end are dropped; two spaces or more make the line end a break.
    const tail = this.tail;
    let spaces = 0;
    if (tail?.open && !Array.isArray(tail.node) && tail.node.type === 'text') {
      const value = tail.node.value;
      let end = value.length;
      while (value[end - 1] === ' ') end--;
      spaces = value.length - end;
      while (value[end - 1] === ' ' || value[end - 1] === '\t') end--;
      tail.node.value = value.slice(0, end);
    }
    if (spaces >= 2) this.add({ type: 'break' });
    else this.literal('\n', 0);
    this.pos++;
    this.skipLineStart();
  }

  private skipLineStart(): void {
    while (this.text[this.pos] === ' ' || this.text[this.pos] === '\t') this.pos++;
  }

  private escape(): void {
    const next = this.text[this.pos + 1];
    if (next === '\n') {
      this.add({ type: 'break' });
      this.pos += 2;
      this.skipLineStart();
    } else if (next !== undefined && ESCAPABLE.test(next)) this.literal(next, 2);
    else this.literal('\\', 1);
  }

  private entity(): void {
    ENTITY.lastIndex = this.pos;
    const match = ENTITY.exec(this.text);
    const value = match && entityValue(match[1], match[2], match[3]);
    if (match && value) this.literal(value, match[0].length);
    else this.literal('&', 1);
  }

  private codeSpan(): void {
    const start = this.pos;
    let end = start;
    while (this.text[end] === '`') end++;
    const length = end - start;
    if (!this.unclosedCode.has(length)) {
      BACKTICKS.lastIndex = end;
      for (let run = BACKTICKS.exec(this.text); run; run = BACKTICKS.exec(this.text)) {
        if (run[0].length !== length) continue;
        let value = this.text.slice(end, run.index).replaceAll('\n', ' ');
        if (value.length > 2 && value[0] === ' ' && value[value.length - 1] === ' ' && value.trim()) value = value.slice(1, -1);
        this.add({ type: 'code', value });
        this.pos = run.index + length;
        return;
      }
      this.unclosedCode.add(length);
    }
    this.literal(this.text.slice(start, end), length);
  }

  private autolink(): void {
    for (const [pattern, prefix] of [
      [AUTOLINK, ''],
      [EMAIL, 'mailto:'],
    ] as const) {
      pattern.lastIndex = this.pos;
      const match = pattern.exec(this.text);
      if (!match) continue;
      this.add({ type: 'link', url: prefix + match[1], children: [{ type: 'text', value: match[1] }] }, 1);
      this.pos += match[0].length;
      return;
    }
    this.literal('<', 1);
  }

  // Emphasis

  /** The character before `at`, a line end standing in at the start. */
  private charBefore(at: number): string {
    if (at === 0) return '\n';
    const low = this.text.charCodeAt(at - 1);
    const start = low >= 0xdc00 && low <= 0xdfff && at >= 2 ? at - 2 : at - 1;
    return String.fromCodePoint(this.text.codePointAt(start) as number);
  }

  private delimiterRun(char: '*' | '_'): void {
    const start = this.pos;
    let end = start;
    while (this.text[end] === char) end++;
    const before = this.charBefore(start);
    const after = end < this.text.length ? String.fromCodePoint(this.text.codePointAt(end) as number) : '\n';
    const spaceBefore = SPACE.test(before);
    const spaceAfter = SPACE.test(after);
    const punctBefore = PUNCTUATION.test(before);
    const punctAfter = PUNCTUATION.test(after);
    const left = !spaceAfter && (!punctAfter || spaceBefore || punctBefore);
    const right = !spaceBefore && (!punctBefore || spaceAfter || punctAfter);
    const canOpen = char === '*' ? left : left && (!right || punctBefore);
    const canClose = char === '*' ? right : right && (!left || punctAfter);
    const run = this.text.slice(start, end);
    if (!canOpen && !canClose) return this.literal(run, run.length);
    this.pos = end;
    const piece = this.add({ type: 'text', value: run }) as Delimiter['piece'];
    const delimiter: Delimiter = { piece, char, count: run.length, length: run.length, canOpen, canClose, prev: this.lastDelimiter, next: null };
    if (this.lastDelimiter) this.lastDelimiter.next = delimiter;
    this.lastDelimiter = delimiter;
  }

  private removeDelimiter(delimiter: Delimiter): void {
    if (delimiter.prev) delimiter.prev.next = delimiter.next;
    if (delimiter.next) delimiter.next.prev = delimiter.prev;
    else this.lastDelimiter = delimiter.prev;
  }

  /** Matches the delimiters above `bottom` into emphasis and strong emphasis, and forgets them. */
  private processEmphasis(bottom: Delimiter | null): void {
    let closer = this.lastDelimiter;
    while (closer && closer.prev !== bottom) closer = closer.prev;
    if (closer === bottom) closer = null;
    // Where the search for an opener stopped, per kind of closer: no opener below it fits that kind.
    const floors = new Map<string, Delimiter | null>();
    while (closer) {
      if (!closer.canClose) {
        closer = closer.next;
        continue;
      }
      const kind = `${closer.char}${closer.canOpen}${closer.length % 3}`;
      const floor = floors.has(kind) ? floors.get(kind) : bottom;
      let opener = closer.prev;
      while (opener && opener !== bottom && opener !== floor && !this.pairs(opener, closer)) opener = opener.prev;
      if (!opener || opener === bottom || opener === floor) {
        floors.set(kind, closer.prev);
        const next = closer.next;
        if (!closer.canOpen) this.removeDelimiter(closer);
        closer = next;
        continue;
      }
      const use = closer.count >= 2 && opener.count >= 2 ? 2 : 1;
      opener.count -= use;
      closer.count -= use;
      opener.piece.node.value = opener.piece.node.value.slice(use);
      closer.piece.node.value = closer.piece.node.value.slice(use);
      this.wrap(opener.piece, closer.piece, use === 2 ? 'strong' : 'emphasis');
      opener.next = closer;
      closer.prev = opener;
      if (opener.count === 0) {
        this.remove(opener.piece);
        this.removeDelimiter(opener);
      }
      if (closer.count === 0) {
        const next = closer.next;
        this.remove(closer.piece);
        this.removeDelimiter(closer);
        closer = next;
      }
    }
    this.lastDelimiter = bottom;
    if (bottom) bottom.next = null;
  }

  /** Whether a run can close an earlier one: the same character, and lengths that the rule of three allows. */
  private pairs(opener: Delimiter, closer: Delimiter): boolean {
    const odd = (closer.canOpen || opener.canClose) && closer.length % 3 !== 0 && (opener.length + closer.length) % 3 === 0;
    return opener.char === closer.char && opener.canOpen && !odd;
  }

  /** Puts the pieces between two into one mark; past the nesting bound into one group without the mark. */
  private wrap(opener: Piece, closer: Piece, type: 'emphasis' | 'strong'): void {
    const inner = this.depthFrom(opener.next, closer);
    const group: Piece[] = [];
    for (let piece = opener.next; piece && piece !== closer; piece = piece.next) group.push(piece);
    const piece: Piece =
      inner < NESTING_MAX
        ? { node: { type, children: this.nodesFrom(opener.next, closer) }, depth: inner + 1, open: false, prev: opener, next: closer }
        : { node: group, depth: inner, open: false, prev: opener, next: closer };
    opener.next = piece;
    closer.prev = piece;
  }

  // Links and images

  private openBracket(image: boolean): void {
    const width = image ? 2 : 1;
    const piece = this.add({ type: 'text', value: image ? '![' : '[' });
    this.brackets.push({ piece, image, at: this.pos + width, below: this.lastDelimiter });
    this.lastBracketAt = this.pos + width - 1;
    this.pos += width;
  }

  private closeBracket(): void {
    const close = this.pos;
    const bracketBefore = this.lastBracketAt;
    this.lastBracketAt = close;
    const opener = this.brackets[this.brackets.length - 1];
    const target = opener && (opener.image || this.brackets.length > this.linkFloor) ? this.target(close, opener, bracketBefore) : null;
    if (!target) {
      if (opener) this.brackets.pop();
      this.linkFloor = Math.min(this.linkFloor, this.brackets.length);
      return this.literal(']', 1);
    }
    this.pos = target.end;
    this.processEmphasis(opener.below);
    const children = this.nodesFrom(opener.piece.next, null);
    const depth = this.depthFrom(opener.piece.next, null) + 1;
    this.tail = opener.piece;
    opener.piece.next = null;
    this.remove(opener.piece);
    this.brackets.pop();
    if (opener.image) {
      this.add({ type: 'image', url: target.url, alt: plainText(children) });
      return;
    }
    this.linkFloor = this.brackets.length;
    if (depth <= NESTING_MAX) this.add({ type: 'link', url: target.url, children }, depth);
    else for (const node of children) this.add(node);
  }

  /** The address a `]` at `close` links to, and where the link ends; null when it is no link. */
  private target(close: number, opener: Bracket, bracketBefore: number): { url: string; end: number } | null {
    if (this.text[close + 1] === '(') {
      const inline = this.inlineTarget(close + 2);
      if (inline) return inline;
    }
    if (this.definitions.size === 0) return null;
    let label: string | null = null;
    let end = close + 1;
    if (this.text[close + 1] === '[') {
      const labelEnd = this.labelEnd(close + 2);
      if (labelEnd >= 0) end = labelEnd + 1;
      if (labelEnd > close + 2) label = this.text.slice(close + 2, labelEnd);
    }
    // A shortcut or collapsed reference: the link text is the label when it holds no brackets.
    if (label === null && bracketBefore === opener.at - 1) label = this.text.slice(opener.at, close);
    if (label === null || label.length > LABEL_MAX) return null;
    const url = this.definitions.get(normalizeLabel(label));
    return url === undefined ? null : { url, end };
  }

  /** Where a label starting at `from` ends with `]`, or -1; a label holds no brackets. */
  private labelEnd(from: number): number {
    for (let at = from; at < this.text.length && at - from <= LABEL_MAX; at++) {
      const c = this.text[at];
      if (c === ']') return at;
      if (c === '[') return -1;
      if (c === '\\') at++;
    }
    return -1;
  }

  private skipSpace(from: number): number {
    let at = from;
    while (at < this.text.length && ' \t\n'.includes(this.text[at])) at++;
    return at;
  }

  /** An address and optional title in parentheses from `from`, up to and with the `)`. */
  private inlineTarget(from: number): { url: string; end: number } | null {
    const text = this.text;
    const start = this.skipSpace(from);
    let at = start;
    let address: string;
    if (text[at] === '<') {
      at++;
      while (at < text.length && !'<>\n'.includes(text[at])) at += text[at] === '\\' ? 2 : 1;
      if (text[at] !== '>') return null;
      address = text.slice(start + 1, at++);
    } else {
      let depth = 0;
      for (; at < text.length && text[at] > ' '; at++) {
        const c = text[at];
        if (c === '\\' && ESCAPABLE.test(text[at + 1] ?? '')) at++;
        else if (c === '(' && ++depth > PARENS_MAX) return null;
        else if (c === ')' && depth-- === 0) break;
      }
      if (depth > 0) return null;
      address = text.slice(start, at);
    }
    let end = this.skipSpace(at);
    if (end > at && `"'(`.includes(text[end])) {
      const titleEnd = this.titleEnd(end);
      if (titleEnd < 0) return null;
      end = this.skipSpace(titleEnd + 1);
    }
    return text[end] === ')' ? { url: unescapeText(address), end: end + 1 } : null;
  }

  /** Where a link title opening at `from` closes, or -1. */
  private titleEnd(from: number): number {
    const open = this.text[from];
    const close = open === '(' ? ')' : open;
    if (this.unclosedTitles.has(close)) return -1;
    for (let at = from + 1; at < this.text.length; at++) {
      const c = this.text[at];
      if (c === close) return at;
      if (c === '(' && open === '(') return -1;
      if (c === '\\') at++;
    }
    this.unclosedTitles.add(close);
    return -1;
  }
}

/** The inline content of a paragraph or heading; `definitions` resolve reference links. */
export function parseInline(text: string, definitions: Definitions): Inline[] {
  return new InlineParser(text, definitions).parse();
}
