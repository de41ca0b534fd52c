// A message's text drawn as Markdown. The text is parsed into a tree and every node becomes
// a Preact element, so nothing in a message ever reaches the page as markup: raw HTML shows
// as the text it is, and a link leaves the app only through the external opener, only for
// http(s) and mailto addresses. The parser is loaded on demand; until it is there the text
// is drawn plain, with its line breaks and mentions.
import type { ComponentChildren } from 'preact';
import { useEffect, useMemo, useState } from 'preact/hooks';
import type { TextPair } from '@marn/contract';
import type { Definition, Nodes, Parents, Root } from 'mdast';
import { showToast } from '../core/toast';
import type { Bot } from '../core/types';
import { openExternal } from '../signin';
import { BotAvatar } from '../ui/avatar/avatar';
import { CopyButton } from '../ui/copy-button';
import { splitMentions } from './mentions';
import './markdown.css';

type Parse = (text: string) => Root;

let parse: Parse | null = null;
let loading: Promise<Parse> | null = null;

/** Loads the parser once; every later call answers the same promise. */
export function loadMarkdown(): Promise<Parse> {
  loading ??= import('mdast-util-from-markdown').then((module) => {
    parse = (text) => module.fromMarkdown(text);
    return parse;
  });
  return loading;
}

function useParser(): Parse | null {
  const [loaded, setLoaded] = useState(parse !== null);
  useEffect(() => {
    if (!loaded) void loadMarkdown().then(() => setLoaded(true));
  }, []);
  return parse;
}

// Texts without any of these characters read the same plain, and skip the parser.
const MARKUP = /[*_`#>[\]<&\\~=|]|^ {0,3}(?:[-+]|\d{1,9}[.)])(?:\s|$)|^ {0,3}-{3,}|^ {4}/m;

/** The address a link may open, or null: only http, https and mailto. */
export function safeHref(url: string): string | null {
  try {
    const parsed = new URL(url);
    return ['http:', 'https:', 'mailto:'].includes(parsed.protocol) ? parsed.href : null;
  } catch {
    return null;
  }
}

function Mentions({ text, bots }: { text: string; bots: Bot[] }) {
  return (
    <>
      {splitMentions(text, bots).map((piece, i) =>
        typeof piece === 'string' ? (
          piece
        ) : (
          <span key={i} class="mention">
            <BotAvatar bot={{ ...piece.bot, status: 'idle' }} size={16} />
            {piece.bot.name}
          </span>
        ),
      )}
    </>
  );
}

interface Drawing {
  bots: Bot[];
  t: Translate;
  definitions: Map<string, Definition>;
}

type Translate = (value: TextPair | string) => string;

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

function Plain({ text, bots }: { text: string; bots: Bot[] }) {
  return (
    <p class="message-text">
      <Mentions text={text} bots={bots} />
    </p>
  );
}

function Markdown({ text, bots, t }: { text: string; bots: Bot[]; t: Translate }) {
  const parser = useParser();
  const tree = useMemo(() => parser?.(text) ?? null, [parser, text]);
  if (!tree) return <Plain text={text} bots={bots} />;
  return (
    <div class="message-text">
      <Node node={tree} d={{ bots, t, definitions: definitionsOf(tree) }} />
    </div>
  );
}

/** A message's text: Markdown with mentions, keeping the text's line breaks. */
export function RichText({ text, bots, t }: { text: string; bots: Bot[]; t: Translate }) {
  return MARKUP.test(text) ? <Markdown text={text} bots={bots} t={t} /> : <Plain text={text} bots={bots} />;
}
