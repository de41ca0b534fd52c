import { vaultMarker } from '../../../contract/index.ts';
import type { Secret } from '../data/vault.ts';

export interface OutputLine {
  stream: 'out' | 'err';
  data: string;
}

/**
 * A piece this long of a value, cut off at a line's end or start (a line cut short, a value
 * split between stdout and stderr), is blacked out too; shorter pieces say too little.
 */
export const FRAGMENT_MIN = 6;
/** Lines held back while they might still end in a value, before they go out as they are. */
const HELD_LINES_MAX = 1000;

/** For each position of `text`, the length of the longest start of `pattern` ending there (KMP). */
function matchLengths(text: string, pattern: string): Int32Array {
  const fail = new Int32Array(pattern.length);
  for (let i = 1, k = 0; i < pattern.length; i++) {
    while (k > 0 && pattern[i] !== pattern[k]) k = fail[k - 1];
    if (pattern[i] === pattern[k]) k++;
    fail[i] = k;
  }
  const lengths = new Int32Array(text.length);
  for (let i = 0, k = 0; i < text.length; i++) {
    if (k === pattern.length) k = fail[k - 1];
    while (k > 0 && text[i] !== pattern[k]) k = fail[k - 1];
    if (text[i] === pattern[k]) k++;
    lengths[i] = k;
  }
  return lengths;
}

const reversed = (text: string) => [...text].reverse().join('');

interface Cut {
  start: number;
  end: number;
  name: string;
}

/**
 * Blacks out the values given out on a computer from one job's output as it arrives in
 * lines. The runner has split the output at line breaks (dropping a `\r` before them) and
 * cut long lines, and stdout and stderr come interleaved, so values are looked for in the
 * lines joined without any line break: a value with line breaks, one folded over lines,
 * one split between the streams or between batches is found whole. Lines whose end may be
 * the start of a value are held back until the next lines tell.
 */
export class OutputRedactor {
  private held: OutputLine[] = [];

  /** Takes the next lines; answers those that can go out now. */
  push(lines: OutputLine[], secrets: Secret[]): OutputLine[] {
    this.held.push(...lines);
    return this.release(secrets, this.held.length > HELD_LINES_MAX);
  }

  /** The job ended: answers every line still held. */
  end(secrets: Secret[]): OutputLine[] {
    return this.release(secrets, true);
  }

  private release(secrets: Secret[], final: boolean): OutputLine[] {
    const lines = this.held;
    // Nothing to look for: every line goes out as it is.
    if (!secrets.some(({ value }) => /[^\r\n]/.test(value))) {
      this.held = [];
      return lines;
    }
    const { text, at, lineEnds } = joined(lines);
    const cuts: Cut[] = [];
    let holdFrom = text.length;
    for (const { name, value } of secrets) {
      const pattern = value.replace(/[\r\n]/g, '');
      if (!pattern) continue;
      const ahead = matchLengths(text, pattern);
      for (let i = 0; i < text.length; i++) if (ahead[i] === pattern.length) cuts.push({ start: i + 1 - pattern.length, end: i + 1, name });
      // The start of a value at the end of a line that the lines after it do not go on with
      // (while they still may, the line is held instead).
      for (const end of lineEnds) {
        const k = end > 0 ? ahead[end - 1] : 0;
        if (k < FRAGMENT_MIN || k >= pattern.length) continue;
        const open = text.length - (end - k) < pattern.length && pattern.startsWith(text.slice(end - k));
        if (final || !open) cuts.push({ start: end - k, end, name });
      }
      // The end of a value at the start of a line, its beginning gone before.
      const behind = matchLengths(reversed(text), reversed(pattern));
      for (const start of [0, ...lineEnds.slice(0, -1)]) {
        const k = start < text.length ? behind[text.length - 1 - start] : 0;
        if (k >= FRAGMENT_MIN && k < pattern.length) cuts.push({ start, end: start + k, name });
      }
      const open = text.length > 0 ? ahead[text.length - 1] : 0;
      if (!final && open > 0 && open < pattern.length) holdFrom = Math.min(holdFrom, text.length - open);
    }
    const out = blackOut(lines, merged(cuts), at);
    const keep = holdFrom < text.length ? at.line[holdFrom] : out.length;
    this.held = out.slice(keep);
    return out.slice(0, keep);
  }
}

/** Where a character of the joined text stands: its line, and its column there. */
interface Places {
  line: Int32Array;
  col: Int32Array;
}

/** The lines' text joined without line breaks, where each of its characters stands, and where each line ends in it. */
function joined(lines: OutputLine[]): { text: string; at: Places; lineEnds: number[] } {
  const pieces = lines.map((line) => line.data.replace(/[\r\n]/g, ''));
  const text = pieces.join('');
  const at = { line: new Int32Array(text.length), col: new Int32Array(text.length) };
  const lineEnds: number[] = [];
  let i = 0;
  lines.forEach((line, index) => {
    const plain = pieces[index].length === line.data.length;
    for (let col = 0; col < line.data.length; col++) {
      if (!plain && (line.data[col] === '\r' || line.data[col] === '\n')) continue;
      at.line[i] = index;
      at.col[i] = col;
      i++;
    }
    lineEnds.push(i);
  });
  return { text, at, lineEnds };
}

/** The cuts in order, overlapping ones joined under the first one's name. */
function merged(cuts: Cut[]): Cut[] {
  const sorted = [...cuts].sort((a, b) => a.start - b.start || b.end - a.end);
  const result: Cut[] = [];
  for (const cut of sorted) {
    const last = result.at(-1);
    if (last && cut.start < last.end) last.end = Math.max(last.end, cut.end);
    else result.push({ ...cut });
  }
  return result;
}

/** Replaces each cut by its marker, written once where it begins. */
function blackOut(lines: OutputLine[], cuts: Cut[], at: Places): OutputLine[] {
  const out = lines.map((line) => ({ ...line }));
  for (const cut of [...cuts].reverse()) {
    const [firstLine, firstCol] = [at.line[cut.start], at.col[cut.start]];
    const [lastLine, lastCol] = [at.line[cut.end - 1], at.col[cut.end - 1]];
    for (let index = lastLine; index >= firstLine; index--) {
      const data = out[index].data;
      const from = index === firstLine ? firstCol : 0;
      const to = index === lastLine ? lastCol + 1 : data.length;
      out[index].data = data.slice(0, from) + (index === firstLine ? vaultMarker(cut.name) : '') + data.slice(to);
    }
  }
  return out;
}
