// @ts-check
// Cutting output into lines: as the terminal shows them, and as they arrive from a pipe.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { OUTPUT_LINE_MAX } from '../../../contract/limits.ts';
import { breakAfter, lineBreakNear, lineSplitter, shownLines } from '../src/lines.mjs';

test('lines as the terminal shows them lose the CR before their break and are cut to the longest line', () => {
  const long = 'x'.repeat(OUTPUT_LINE_MAX + 5);
  const cases = [
    ['plain\nlines', 'plain\nlines'],
    ['ends in CR LF\r\nnext\r', 'ends in CR LF\nnext'],
    ['a\rb\n', 'a\rb\n'],
    [long, long.slice(0, OUTPUT_LINE_MAX)],
    [`short\n${long}\nshort`, `short\n${long.slice(0, OUTPUT_LINE_MAX)}\nshort`],
    ['x'.repeat(OUTPUT_LINE_MAX), 'x'.repeat(OUTPUT_LINE_MAX)],
  ];
  for (const [text, shown] of cases) assert.equal(shownLines(text), shown, JSON.stringify(text).slice(0, 40));
});

test('a pipe read is split at its last line break; a character cut between reads is whole; the rest comes with the end', () => {
  /** @type {string[]} */
  const got = [];
  const split = lineSplitter((text) => got.push(text));
  const bytes = Buffer.from('one\ntwo\nhä');
  // The two bytes of "ä" arrive in two reads.
  for (const piece of [bytes.subarray(0, 6), bytes.subarray(6, bytes.length - 1), bytes.subarray(bytes.length - 1)]) split.write(piece);
  split.write(Buffer.from('lf\nlast'));
  split.end();
  assert.deepEqual(got, ['one', 'two', 'hälf', 'last']);
});

test('pieces of a number of lines, and a break near a place', () => {
  assert.equal(breakAfter('a\nb\nc', 2), 3);
  assert.equal(breakAfter('a\nb', 2), -1);
  assert.equal(lineBreakNear('aa\nbb\ncc', 4), 5);
  assert.equal(lineBreakNear('aa\nbbbb', 5), 2);
  assert.equal(lineBreakNear('aaaa', 2), -1);
});
