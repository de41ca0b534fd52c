// @ts-check
// Cutting a command's output into lines: as they arrive from a pipe, as the terminal shows them, and
// into pieces of a number of lines or near a place.
import { StringDecoder } from 'node:string_decoder';
import { OUTPUT_LINE_MAX } from '../../../contract/limits.ts';

/**
 * Where the line break after the first `count` lines of `text` stands; -1 when it has no more lines.
 * @param {string} text
 * @param {number} count
 */
export function breakAfter(text, count) {
  let at = -1;
  for (let n = 0; n < count; n++) {
    at = text.indexOf('\n', at + 1);
    if (at < 0) return -1;
  }
  return at;
}

/**
 * The line break of `text` at or after `at`, else the last one before it; -1 when it has none.
 * @param {string} text
 * @param {number} at
 */
export function lineBreakNear(text, at) {
  const after = text.indexOf('\n', at);
  return after >= 0 ? after : text.lastIndexOf('\n', at);
}

/**
 * The lines of `text` as the terminal shows them: without a `\r` before their line break, and cut
 * to `OUTPUT_LINE_MAX` characters. A busy command prints plain short lines, which stay in one string.
 * @param {string} text
 */
export function shownLines(text) {
  let plain = !text.includes('\r');
  for (let start = 0; plain; ) {
    const at = text.indexOf('\n', start);
    plain = (at < 0 ? text.length : at) - start <= OUTPUT_LINE_MAX;
    if (at < 0) break;
    start = at + 1;
  }
  if (plain) return text;
  return text
    .split('\n')
    .map((line) => line.replace(/\r$/, '').slice(0, OUTPUT_LINE_MAX))
    .join('\n');
}

/**
 * Splits one stream's bytes at line breaks: `onLines` gets the whole lines of each read together,
 * joined by their line breaks; the last unfinished line comes with the end.
 * @param {(text: string) => void} onLines
 */
export function lineSplitter(onLines) {
  const decoder = new StringDecoder('utf8');
  let rest = '';
  return {
    /** @param {Uint8Array} bytes */
    write(bytes) {
      const text = rest + decoder.write(bytes);
      const end = text.lastIndexOf('\n');
      if (end < 0) {
        rest = text;
        return;
      }
      rest = text.slice(end + 1);
      onLines(text.slice(0, end));
    },
    end() {
      rest += decoder.end();
      if (rest) onLines(rest);
      rest = '';
    },
  };
}
