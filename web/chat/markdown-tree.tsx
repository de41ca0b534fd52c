// A message's Markdown, parsed into a tree whose every node becomes a Preact element, so
// nothing in a message ever reaches the page as markup: raw HTML shows as the text it is,
// pictures are not fetched, and a link leaves the app only through the external opener,
// only for http(s) and mailto addresses. Loaded on demand, with the parser.
import type { ComponentChildren } from 'preact';
import { useMemo } from 'preact/hooks';
import type { Definition, Nodes, Parents, Root } from 'mdast';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { showToast } from '../core/toast';
import type { Bot } from '../core/types';
import { openExternal } from '../core/bridge';
import { CopyButton } from '../ui/copy-button';
import { Mentions } from './mentions';
import type { RowContext } from './row-context';

type Translate = RowContext['t'];
import './markdown.css';

/** The address a link may open, or null: only http, https and mailto. */
export function safeHref(url: string): string | null {
  try {
    const parsed = new URL(url);
    return ['http:', 'https:', 'mailto:'].includes(parsed.protocol) ? parsed.href : null;
  } catch {
    return null;
  }
}

interface Drawing {
  bots: Bot[];
  t: Translate;
  definitions: Map<string, Definition>;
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

function CodeBlock({ value, lang, d }: { value: string; lang?: string | null; d: Drawing }) {
  return (
    <div class="md-code">
      <div class="md-code-head">
        <span>{lang ?? ''}</span>
        <CopyButton text={() => value} label={d.t({ de: 'Kopieren', en: 'Copy' })} done={d.t({ de: 'Kopiert', en: 'Copied' })} />
      </div>
      {/* biome-ignore lint/a11y/noNoninteractiveTabindex: a wide block scrolls sideways by keyboard too */}
      <pre tabIndex={0}>
        <code>{value}</code>
      </pre>
    </div>
  );
}

function children(node: Parents, d: Drawing): ComponentChildren {
  return node.children.map((child, i) => <Node key={i} node={child} d={d} />);
}

function Node({ node, d }: { node: Nodes; d: Drawing }): ComponentChildren {
  switch (node.type) {
    case 'root':
      return children(node, d);
    case 'paragraph':
      return <p>{children(node, d)}</p>;
    case 'heading':
      return (
        <p class="md-heading">
          <strong>{children(node, d)}</strong>
        </p>
      );
    case 'thematicBreak':
      return <hr />;
    case 'blockquote':
      return <blockquote>{children(node, d)}</blockquote>;
    case 'list': {
      // In a tight list an item's paragraphs are its lines, without a paragraph's spacing.
      const items = node.children.map((item, i) => (
        <li key={i}>
          {item.children.map((child, j) => (child.type === 'paragraph' && !node.spread ? children(child, d) : <Node key={j} node={child} d={d} />))}
        </li>
      ));
      return node.ordered ? <ol start={node.start ?? undefined}>{items}</ol> : <ul>{items}</ul>;
    }
    case 'code':
      return <CodeBlock value={node.value} lang={node.lang} d={d} />;
    case 'html':
      return node.value;
    case 'text':
      return <Mentions text={node.value} bots={d.bots} />;
    case 'emphasis':
      return <em>{children(node, d)}</em>;
    case 'strong':
      return <strong>{children(node, d)}</strong>;
    case 'inlineCode':
      return <code>{node.value}</code>;
    case 'break':
      return <br />;
    case 'link':
      return <ExternalLink url={node.url}>{children(node, d)}</ExternalLink>;
    case 'linkReference': {
      const target = d.definitions.get(node.identifier);
      return target ? <ExternalLink url={target.url}>{children(node, d)}</ExternalLink> : children(node, d);
    }
    // Pictures are not fetched: a message never makes the app load an address by itself.
    case 'image':
      return <ExternalLink url={node.url}>{node.alt || node.url}</ExternalLink>;
    case 'imageReference': {
      const target = d.definitions.get(node.identifier);
      return target ? <ExternalLink url={target.url}>{node.alt || target.url}</ExternalLink> : node.alt;
    }
    default:
      return null; // definitions, and anything a later parser adds
  }
}

function definitionsOf(root: Root): Map<string, Definition> {
  const found = new Map<string, Definition>();
  const visit = (node: Nodes) => {
    if (node.type === 'definition' && !found.has(node.identifier)) found.set(node.identifier, node);
    if ('children' in node) for (const child of node.children) visit(child);
  };
  visit(root);
  return found;
}

/** The text drawn from its Markdown. */
export function MarkdownTree({ text, bots, t }: { text: string; bots: Bot[]; t: Translate }) {
  const tree = useMemo(() => fromMarkdown(text), [text]);
  return (
    <div class="message-text">
      <Node node={tree} d={{ bots, t, definitions: definitionsOf(tree) }} />
    </div>
  );
}
