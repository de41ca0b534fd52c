// The page the Markdown benchmark drives: a message of the allowed length in each of the
// shapes that are worst for parsing or drawing it, and an ordinary one of the same length,
// drawn alone with the chat's own text drawing.
import '../../web/ui/base.css';
import '../../web/chat/chat.css';
import { MESSAGE_TEXT_MAX } from '@marn/contract/limits';
import { h, render } from 'preact';
import { act } from 'preact/test-utils';
import { withStatusText } from '../../web/core/records';
import { bot } from '../../web/core/test-fixtures';
import { loadMarkdown, RichText } from '../../web/chat/markdown';
import { parseMarkdown } from '../../web/chat/markdown-blocks';

/** `unit` repeated to exactly the allowed length. */
const fill = (unit: string) => unit.repeat(Math.ceil(MESSAGE_TEXT_MAX / unit.length)).slice(0, MESSAGE_TEXT_MAX);
/** Lines made by `line(i)`, as many as fit whole in the allowed length. */
function lines(line: (i: number) => string): string {
  let text = line(0);
  for (let i = 1; text.length + 1 + line(i).length <= MESSAGE_TEXT_MAX; i++) text += `\n${line(i)}`;
  return text;
}

// A bot's answer as it is written every day, the yardstick for the others.
const ANSWER = `## Stand der Tests

Die **Integrationstests** laufen, die _Einheitstests_ auch; \`npm test\` braucht 40 s. Frag @Ada oder [schau nach](https://example.org/ci).

- Build grün
- Lint grün
  - Biome
  - clang-format

1. Branch holen
2. \`make test\`

> Viele Grüße vom Release-Team

\`\`\`sh
npm --prefix web test -- chat/markdown.test.tsx
\`\`\`

`;

const SHAPES: Record<string, string> = {
  ordinary: fill(ANSWER),
  'nested quotes': fill('>'),
  'quote ladder': lines((i) => `${'>'.repeat(i + 1)} Zeile ${i}`),
  'nested list': `${'- '.repeat(MESSAGE_TEXT_MAX / 2 - 1)}xx`,
  'indented list': lines((i) => `${'  '.repeat(i)}- Punkt ${i}`),
  'nested emphasis': `${'*x '.repeat(MESSAGE_TEXT_MAX / 6 - 1)}deep${' x*'.repeat(MESSAGE_TEXT_MAX / 6 - 1)}`,
  'nested emphasis around code': `${'*a `c` '.repeat(MESSAGE_TEXT_MAX / 14 - 1)}deep${' `c` a*'.repeat(MESSAGE_TEXT_MAX / 14 - 1)}`,
  'open emphasis': fill('*a'),
  'mixed delimiters': fill('**a_'),
  'open brackets': fill('['),
  'bracket pairs': `${'['.repeat(MESSAGE_TEXT_MAX / 2)}${']'.repeat(MESSAGE_TEXT_MAX / 2)}`,
  'open links': fill('[a]('),
  links: fill('[a](https://a.example) '),
  'links nowhere': fill('[a](b)'),
  'code spans': fill('`a``'),
  mentions: fill('@Ada '),
  'mentions of a short name': fill('@Q '),
  entities: fill('&amp;'),
  'quoted links and brackets': fill('>> [a](b) [c] **d [e](f\n'),
  'code blocks': fill('```\nx\n```\n'),
  paragraphs: fill('_a_\n\n'),
  'list items': fill('- a\n'),
  headings: fill('# a\n'),
  rules: fill('***\n'),
  'line breaks': fill('a\\\n'),
  references: `[x]: https://a.example\n\n${fill('[x] ').slice(24)}`,
  'link definitions': fill('[a]: https://a.example\n'),
};

const root = document.getElementById('root')!;
const bots = [withStatusText(bot('b1', { name: 'Ada' })), withStatusText(bot('b2', { name: 'Q' }))];
const t = (pair: { en: string }) => pair.en;

/** The deepest element under `top`, counted in elements; walked without recursion. */
function depthUnder(top: Element): number {
  let deepest = 0;
  const open: [Element, number][] = [[top, 0]];
  while (open.length) {
    const [el, depth] = open.pop()!;
    deepest = Math.max(deepest, depth);
    for (const child of el.children) open.push([child, depth + 1]);
  }
  return deepest;
}

/**
 * Parses the message of shape `name` alone, then draws it in a box of its own and lays it out;
 * answers the times both took, the length of the text drawn, the depth of the drawing and what
 * the drawing threw. The message stays drawn until the next.
 */
function draw(name: string): { parseMs: number; ms: number; length: number; shown: number; depth: number; error: string } {
  const text = SHAPES[name];
  const parseStart = performance.now();
  parseMarkdown(text);
  const parseMs = performance.now() - parseStart;
  const box = document.createElement('div');
  root.replaceChildren(box);
  const start = performance.now();
  let error = '';
  try {
    act(() => render(h(RichText, { text, bots, t }), box));
  } catch (thrown) {
    error = String(thrown);
  }
  void box.offsetHeight;
  const ms = performance.now() - start;
  return { parseMs, ms, length: text.length, shown: box.textContent?.length ?? 0, depth: depthUnder(box), error };
}

// The drawing is there before the first message is timed, as it is in a chat that shows one.
loadMarkdown().then(() => Object.assign(window, { bench: { shapes: () => Object.keys(SHAPES), draw } }));
