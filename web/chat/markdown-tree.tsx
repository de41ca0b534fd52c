// A message's Markdown, parsed into a tree whose every node becomes a Preact element, so
// nothing in a message ever reaches the page as markup: raw HTML shows as the text it is,
// pictures are not fetched, and a link leaves the app only through the external opener,
// only for http(s) and mailto addresses. Loaded on demand, with the parser.
import type { ComponentChildren } from 'preact';
import { useMemo } from 'preact/hooks';
import { openExternal } from '../core/bridge';
import { showToast } from '../core/toast';
import type { Bot } from '../core/types';
import { CopyButton } from '../ui/copy-button';
import { parseMarkdown } from './markdown-blocks';
import { plainText } from './markdown-inline';
import type { Block, Inline } from './markdown-nodes';
import { type MentionLook, Mentions } from './mentions';
import type { RowContext } from './row-context';

type Translate = RowContext['t'];
import './markdown.css';

/** The address a link may open, or null: only http, https and mailto. */
export function safeHref(url: string): string | null {
  // Any other address is refused before parsing: a failed parse throws, which costs much more in a message of many links.
  if (!/^\s*(?:https?|mailto):/i.test(url)) return null;
  try {
    const parsed = new URL(url);
    return ['http:', 'https:', 'mailto:'].includes(parsed.protocol) ? parsed.href : null;
  } catch {
    return null;
  }
}

// Elements a message draws at most; the rest of the message is drawn as text, so that a message
// of thousands of marks, list items or code blocks draws as fast as an ordinary one. A heading and
// a code block draw several (a code block its head, button and icon), and a list item costs as much
// as four to lay out, with its marker.
export const ELEMENTS_MAX = 1500;
const BLOCK_ELEMENTS: Partial<Record<Block['type'], number>> = { heading: 2, codeBlock: 10 };
const ITEM_ELEMENTS = 4;

interface Drawing {
  bots: Bot[];
  /** How mentions are drawn. */
  look: MentionLook;
  t: Translate;
  /** The elements the message may still draw. */
  left: number;
}

function openLink(href: string): void {
  openExternal(href).catch(() => showToast({ de: 'Dieser Link lässt sich hier nicht öffnen.', en: 'This link cannot be opened here.' }));
}

function ExternalLink({ url, children }: { url: string; children: ComponentChildren }) {
  const href = safeHref(url);
  if (!href) return <>{children}</>;
  return (
    <a
      href={href}
      title={href}
      rel="noopener noreferrer"
      onClick={(event) => {
        event.preventDefault();
        openLink(href);
      }}
    >
      {children}
    </a>
  );
}

function CodeBlock({ value, lang, d }: { value: string; lang: string; d: Drawing }) {
  return (
    <div class="md-code">
      <div class="md-code-head">
        <span>{lang}</span>
        <CopyButton text={() => value} label={d.t({ de: 'Kopieren', en: 'Copy' })} done={d.t({ de: 'Kopiert', en: 'Copied' })} />
      </div>
      {/* biome-ignore lint/a11y/noNoninteractiveTabindex: a wide block scrolls sideways by keyboard too */}
      <pre tabIndex={0}>
        <code>{value}</code>
      </pre>
    </div>
  );
}

/** Draws `nodes` with `one` while the message may draw more elements, and what is left of them with `rest`. */
function drawWhileLeft<T>(
  nodes: T[],
  d: Drawing,
  one: (node: T, key: number) => ComponentChildren,
  rest: (left: T[], key: number) => ComponentChildren,
): ComponentChildren[] {
  const drawn: ComponentChildren[] = [];
  for (const [i, node] of nodes.entries()) {
    if (d.left <= 0) {
      drawn.push(rest(nodes.slice(i), i));
      break;
    }
    drawn.push(one(node, i));
  }
  return drawn;
}

function plain(text: string, d: Drawing, key?: number): ComponentChildren {
  return <Mentions key={key} text={text} bots={d.bots} look={d.look} />;
}

function inlines(nodes: Inline[], d: Drawing): ComponentChildren {
  return drawWhileLeft(
    nodes,
    d,
    (node, key) => inline(node, key, d),
    (left, key) => plain(plainText(left), d, key),
  );
}

function inline(node: Inline, key: number, d: Drawing): ComponentChildren {
  if (node.type === 'text') return plain(node.value, d, key);
  d.left--;
  switch (node.type) {
    case 'code':
      return <code key={key}>{node.value}</code>;
    case 'break':
      return <br key={key} />;
    case 'emphasis':
      return <em key={key}>{inlines(node.children, d)}</em>;
    case 'strong':
      return <strong key={key}>{inlines(node.children, d)}</strong>;
    // A link without text shows its address.
    case 'link':
      return (
        <ExternalLink key={key} url={node.url}>
          {node.children.length ? inlines(node.children, d) : node.url}
        </ExternalLink>
      );
    // Pictures are not fetched: a message never makes the app load an address by itself.
    case 'image':
      return (
        <ExternalLink key={key} url={node.url}>
          {node.alt || node.url}
        </ExternalLink>
      );
  }
}

/** The text of a block without its marks. */
function blockText(node: Block): string {
  switch (node.type) {
    case 'paragraph':
    case 'heading':
      return plainText(node.children);
    case 'codeBlock':
    case 'html':
      return node.value;
    case 'quote':
      return blocksText(node.children);
    case 'list':
      return node.items.map(blocksText).join('\n');
    case 'rule':
      return '';
  }
}

/** The text of blocks without their marks, a line each. */
function blocksText(nodes: Block[]): string {
  return nodes.map(blockText).join('\n');
}

function blocks(nodes: Block[], d: Drawing): ComponentChildren {
  return drawWhileLeft(
    nodes,
    d,
    (node, key) => block(node, key, d),
    (left, key) => <p key={key}>{plain(blocksText(left), d)}</p>,
  );
}

function block(node: Block, key: number, d: Drawing): ComponentChildren {
  d.left -= BLOCK_ELEMENTS[node.type] ?? 1;
  switch (node.type) {
    case 'paragraph':
      return <p key={key}>{inlines(node.children, d)}</p>;
    case 'heading':
      return (
        <p key={key} class="md-heading">
          <strong>{inlines(node.children, d)}</strong>
        </p>
      );
    case 'rule':
      return <hr key={key} />;
    case 'html':
      return <p key={key}>{plain(node.value, d)}</p>;
    case 'quote':
      return <blockquote key={key}>{blocks(node.children, d)}</blockquote>;
    case 'list': {
      const items = drawWhileLeft(
        node.items,
        d,
        (item, i) => {
          d.left -= ITEM_ELEMENTS;
          // In a tight list an item's paragraphs are its lines, without a paragraph's spacing.
          return <li key={i}>{item.map((child, j) => (child.type === 'paragraph' && !node.loose ? inlines(child.children, d) : block(child, j, d)))}</li>;
        },
        (left, i) => <li key={i}>{plain(blocksText(left.flat()), d)}</li>,
      );
      return node.ordered ? (
        <ol key={key} start={node.start}>
          {items}
        </ol>
      ) : (
        <ul key={key}>{items}</ul>
      );
    }
    case 'codeBlock':
      return <CodeBlock key={key} value={node.value} lang={node.lang} d={d} />;
  }
}

/** Whether the blocks show anything: a text of marks alone (an empty quote, a lone definition) shows nothing. */
function showsSomething(nodes: Block[]): boolean {
  const visible = (node: Inline): boolean =>
    node.type === 'text' ? node.value.trim() !== '' : node.type === 'emphasis' || node.type === 'strong' ? node.children.some(visible) : node.type !== 'break';
  return nodes.some((node) => {
    switch (node.type) {
      case 'paragraph':
      case 'heading':
        return node.children.some(visible);
      case 'quote':
        return showsSomething(node.children);
      case 'list':
        return node.items.some(showsSomething);
      default:
        return true;
    }
  });
}

/** The text drawn from its Markdown; a text whose Markdown shows nothing is drawn as it is written. */
export function MarkdownTree({ text, bots, look, t }: { text: string; bots: Bot[]; look: MentionLook; t: Translate }) {
  const parsed = useMemo(() => {
    const found = parseMarkdown(text);
    return showsSomething(found) ? found : [{ type: 'paragraph', children: [{ type: 'text', value: text }] } satisfies Block];
  }, [text]);
  return <div class="message-text">{blocks(parsed, { bots, look, t, left: ELEMENTS_MAX })}</div>;
}
