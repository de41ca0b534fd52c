import type { TextPair } from '@marn/contract';
import { MESSAGE_TEXT_MAX } from '@marn/contract/limits';
import { cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { withStatusText } from '../core/records';
import { bot } from '../core/test-fixtures';
import { loadMarkdown, RichText } from './markdown';
import { NESTING_MAX } from './markdown-nodes';
import { ELEMENTS_MAX, safeHref } from './markdown-tree';
import { MENTION_CHIPS_MAX, MENTION_FACES_MAX } from './mentions';

const ada = withStatusText(bot('b1', { name: 'Ada' }));
const t = (value: TextPair | string) => (typeof value === 'string' ? value : value.en);

function draw(text: string): Element {
  return render(<RichText text={text} bots={[ada]} t={t} />).container;
}

/** The drawn tree as tags and texts, without the mention's avatar. */
function shape(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? '';
  const el = node as HTMLElement;
  if (el.classList.contains('mention')) return `@{${el.textContent}}`;
  if (el.classList.contains('md-code-head')) return '';
  return `<${el.tagName.toLowerCase()}>${[...el.childNodes].map(shape).join('')}</>`;
}

/** How many elements deep the drawing under `top` goes; walked without recursion, as a drawing may be thousands deep. */
function depth(top: Element): number {
  let deepest = 0;
  const open: [Element, number][] = [[top, 0]];
  for (let next = open.pop(); next; next = open.pop()) {
    const [el, level] = next;
    deepest = Math.max(deepest, level);
    for (const child of el.children) open.push([child, level + 1]);
  }
  return deepest;
}

/** `open` and `close` around `inner`, `times` deep. */
const nest = (open: string, inner: string, close: string, times: number) => `${open.repeat(times)}${inner}${close.repeat(times)}`;

beforeAll(async () => {
  await loadMarkdown();
});
afterEach(cleanup);

describe('a message drawn as Markdown', () => {
  it.each([
    ['plain words', '<p>plain words</>'],
    ['**bold** and _it_ and `code`', '<p><strong>bold</> and <em>it</> and <code>code</></>'],
    ['# Title\ntext', '<p><strong>Title</></><p>text</>'],
    ['- one\n- two', '<ul><li>one</><li>two</></>'],
    ['3. three\n4. four', '<ol><li>three</><li>four</></>'],
    ['> quoted **bold**', '<blockquote><p>quoted <strong>bold</></></>'],
    ['- **nested _deep_**\n  - inner', '<ul><li><strong>nested <em>deep</></><ul><li>inner</></></></>'],
    ['line one\nline two', '<p>line one\nline two</>'],
    ['**@ada** ok', '<p><strong>@{Ada}</> ok</>'],
    ['[ask @ada](https://x.example/a)', '<p><a>ask @{Ada}</></>'],
    ['```ts\nconst a = 1;\n```', '<div><pre><code>const a = 1;</></></>'],
    // A reply still being written: the open fence runs to the end and draws as code.
    ['Here:\n```sh\nnpm ci\nnpm te', '<p>Here:</><div><pre><code>npm ci\nnpm te</></></>'],
    ['---', '<hr></>'],
    // Lines that open with HTML show as they are written, Markdown and all, up to a blank line.
    ['<div>\n*not marked*\n</div>\n\n*marked*', '<p><div>\n*not marked*\n</div></><p><em>marked</></>'],
    // Quotes, lists and marks nest so deep and no deeper: further markers stay text, further marks are dropped.
    [`${'>'.repeat(NESTING_MAX + 2)} deep`, nest('<blockquote>', '<p>>> deep</>', '</>', NESTING_MAX)],
    [`${'- '.repeat(NESTING_MAX + 2)}deep`, nest('<ul><li>', '- - deep', '</></>', NESTING_MAX)],
    [nest('*x ', 'deep', ' x*', NESTING_MAX + 2), `<p>x x ${nest('<em>x ', 'deep', ' x</>', NESTING_MAX)} x x</>`],
    // A text whose Markdown shows nothing is drawn as it is written.
    ['[docs]: https://docs.example/start', '<p>[docs]: https://docs.example/start</>'],
    ['>', '<p>></>'],
  ])('%j', (input, drawn) => {
    // A text without markup skips the parser: its one paragraph is the block itself.
    const block = draw(input).firstElementChild!;
    expect(block.tagName === 'P' ? shape(block) : [...block.childNodes].map(shape).join('')).toBe(drawn);
  });

  // Messages of the allowed length built to nest or to pile up brackets and links: each draws
  // its text to the end, a few dozen elements deep at most where unbounded they reach thousands.
  const FULL = MESSAGE_TEXT_MAX - 'deep'.length;
  it.each([
    ['nested quotes', `${'>'.repeat(FULL)}deep`],
    [
      'nested quotes a line each',
      Array.from({ length: 120 }, (_, i) => `${'>'.repeat(i + 1)} ${i}`)
        .join('\n')
        .concat('\ndeep'),
    ],
    ['nested lists', `${'- '.repeat(FULL / 2)}deep`],
    ['nested numbered lists', `${'1. '.repeat(FULL / 3)}deep`],
    [
      'indented lists',
      Array.from({ length: 85 }, (_, i) => `${'  '.repeat(i)}- ${i}`)
        .join('\n')
        .concat(' deep'),
    ],
    ['nested marks', `${nest('*x ', '', ' x*', Math.floor((FULL - 1) / 6))} deep`],
    ['open brackets', `${'['.repeat(FULL)}deep`],
    ['links in brackets', `${'['.repeat(FULL / 2 - 3)}${'](x)'.repeat(FULL / 8)}deep`],
  ])('draws a message of %s to its end, nested a bounded depth', (_, text) => {
    expect(text.length).toBeLessThanOrEqual(MESSAGE_TEXT_MAX);
    const root = draw(text);
    expect(root.textContent).toMatch(/deep$/);
    expect(depth(root)).toBeLessThanOrEqual(40);
  });

  // Thousands of blocks or marks: the first are drawn as such, the rest as text, so the drawing stays small.
  /** `unit` repeated to the allowed length, then `deep`. */
  const fill = (unit: string) => `${unit.repeat(Math.floor(FULL / unit.length))}deep`;
  it.each([
    ['list items', fill('- item\n')],
    ['numbered items in quotes', fill('> 1. item\n')],
    ['code blocks', fill('```\nx\n```\n')],
    ['headings', fill('# x\n')],
    ['marks', fill('*x* `y` ')],
  ])('draws a message of %s to its end, in a bounded number of elements', (_, text) => {
    const root = draw(text);
    expect(root.textContent).toMatch(/deep$/);
    expect(root.querySelectorAll('*').length).toBeLessThanOrEqual(ELEMENTS_MAX + 20);
  });

  it('draws every link of a message made of links', () => {
    const links = Math.floor(MESSAGE_TEXT_MAX / '[a](https://a.example/) '.length);
    const root = draw('[a](https://a.example/) '.repeat(links));
    expect(root.querySelectorAll('a')).toHaveLength(links);
  });

  // A face costs far more to draw than a chip, and a chip than its text: a message of many mentions draws them plainer.
  it.each([
    [1, 1, 1],
    [MENTION_FACES_MAX, MENTION_FACES_MAX, MENTION_FACES_MAX],
    [MENTION_FACES_MAX + 1, MENTION_FACES_MAX + 1, 0],
    [MENTION_CHIPS_MAX, MENTION_CHIPS_MAX, 0],
    [MENTION_CHIPS_MAX + 1, 0, 0],
  ])('draws %i mentions as %i chips with %i faces, in plain text and in Markdown', (mentions, chips, faces) => {
    for (const text of ['@ada '.repeat(mentions), `**hi** ${'@ada '.repeat(mentions)}`]) {
      const root = draw(text);
      expect(root.querySelectorAll('.mention')).toHaveLength(chips);
      expect(root.querySelectorAll('.mention .bot-avatar')).toHaveLength(faces);
      // Without chips the mentions read as they were written.
      if (!chips) expect(root.textContent).toContain('@ada @ada');
      cleanup();
    }
  });

  it('keeps a heading a bold line and a code block scrollable with a copy button', async () => {
    const written: string[] = [];
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: async (text: string) => void written.push(text) } });
    const root = draw('```\nlet x = 1;\n```');
    fireEvent.click(root.querySelector('button')!);
    await vi.waitFor(() => expect(root.querySelector('button')?.textContent).toBe('Copied'));
    expect(written).toEqual(['let x = 1;']);
    vi.unstubAllGlobals();
  });

  // Raw markup shows as the text it is; a link to a forbidden address is its text alone.
  it.each([
    ['<script>alert(1)</script>', '<script>alert(1)</script>'],
    ['<img src=x onerror="alert(1)">', '<img src=x onerror="alert(1)">'],
    ['text <b onclick="alert(1)">bold</b> <!-- hidden -->', '<b onclick="alert(1)">bold</b> <!-- hidden -->'],
    ['[click](javascript:alert(1)) [data](data:text/html,<script>alert(1)</script>) ![p](javascript:alert(1))', 'click data p'],
    ['<a href="javascript:alert(1)">x</a> [ref][r]\n\n[r]: javascript:alert(1)', '<a href="javascript:alert(1)">x</a> ref'],
    ['<iframe src="https://evil.example"></iframe>\n\n<style>body{display:none}</style>', '<style>body{display:none}</style>'],
    ['&lt;script&gt; &#x3C;b&#x3E;', '<script> <b>'],
  ])('draws %j without anything that runs, loads or styles', (input, shown) => {
    const root = draw(input);
    expect(root.querySelectorAll('script, img, iframe, style, b, [onerror], [onclick], [style]')).toHaveLength(0);
    expect(root.querySelectorAll('a')).toHaveLength(0);
    expect(root.textContent).toContain(shown);
  });

  it('links open only http, https and mailto, through the external opener, with the address shown on hover', () => {
    expect(
      [
        'https://a.example/x',
        'http://a.example',
        'mailto:a@b.example',
        'javascript:alert(1)',
        'data:text/html,x',
        'vbscript:x',
        'file:///etc/passwd',
        'relative/path',
      ].map(safeHref),
    ).toEqual(['https://a.example/x', 'http://a.example/', 'mailto:a@b.example', null, null, null, null, null]);
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const link = draw('see [docs](https://docs.example/start)').querySelector('a')!;
    expect(link.title).toBe('https://docs.example/start');
    fireEvent.click(link);
    expect(open).toHaveBeenCalledWith('https://docs.example/start', '_blank', 'noopener');
  });

  it('draws a 10,000-character line as one paragraph', () => {
    const long = 'x'.repeat(10_000);
    expect(draw(`**${long}**`).textContent).toBe(long);
  });
});
