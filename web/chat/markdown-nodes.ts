// The tree a message's Markdown is parsed into, and how deep it may grow.

/** Quotes and list items inside each other, and marks inside each other, at most this deep; deeper markup is drawn flat. */
export const NESTING_MAX = 8;

export type Inline =
  | { type: 'text'; value: string }
  | { type: 'code'; value: string }
  | { type: 'break' }
  | { type: 'emphasis' | 'strong'; children: Inline[] }
  | { type: 'link'; url: string; children: Inline[] }
  | { type: 'image'; url: string; alt: string };

export type Block =
  | { type: 'paragraph' | 'heading'; children: Inline[] }
  | { type: 'rule' }
  | { type: 'codeBlock'; value: string; lang: string }
  /** Lines of HTML, drawn as the text they are. */
  | { type: 'html'; value: string }
  | { type: 'quote'; children: Block[] }
  | { type: 'list'; ordered: boolean; start: number; loose: boolean; items: Block[][] };

/** Link targets by their normalised label. */
export type Definitions = Map<string, string>;

/** A link label as references match it: case and runs of white space do not count. */
export function normalizeLabel(label: string): string {
  return label.trim().replace(/\s+/g, ' ').toLowerCase().toUpperCase();
}
