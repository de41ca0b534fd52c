// A message's text: drawn as Markdown by a module loaded on demand with its parser, plain
// (with line breaks and mentions) until it is there and for texts without any markup.
import type { Bot } from '../core/types';
import { onDemand } from '../ui/on-demand';
import { type MentionLook, Mentions, mentionLook } from './mentions';
import type { RowContext } from './row-context';

type Translate = RowContext['t'];

// The drawing and its parser, loaded with the first text that has markup.
const tree = onDemand(() => import('./markdown-tree').then((module) => module.MarkdownTree));
export const loadMarkdown = tree.load;

// Texts without any of these characters read the same plain, and skip the parser.
const MARKUP = /[*_`#>[\]<&\\~=|]|^ {0,3}(?:[-+]|\d{1,9}[.)])(?:\s|$)|^ {0,3}-{3,}|^ {4}/m;

interface Drawn {
  text: string;
  bots: Bot[];
  look: MentionLook;
}

function Plain({ text, bots, look }: Drawn) {
  return (
    <p class="message-text">
      <Mentions text={text} bots={bots} look={look} />
    </p>
  );
}

function Markdown({ t, ...drawn }: Drawn & { t: Translate }) {
  const Tree = tree.use();
  return Tree ? <Tree {...drawn} t={t} /> : <Plain {...drawn} />;
}

/** A message's text: Markdown with mentions, keeping the text's line breaks. */
export function RichText({ text, bots, t }: { text: string; bots: Bot[]; t: Translate }) {
  const look = mentionLook(text, bots);
  return MARKUP.test(text) ? <Markdown text={text} bots={bots} look={look} t={t} /> : <Plain text={text} bots={bots} look={look} />;
}
