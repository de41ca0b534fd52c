// @ts-check
// Blacks out the vault values of the running jobs in their output, on the raw bytes, before
// anything splits or cuts lines.
import { vaultMarker } from '../../../contract/limits.ts';

/** @typedef {{ core: Buffer, marker: Buffer }} Needle A value, or a line of one, as the redaction looks for it: without blanks. */

/**
 * What matching skips, in the output and in the values: line breaks, tabs and spaces. A command
 * may print a value folded over lines, with its line breaks turned into spaces or tabs (`echo $KEY`
 * unquoted, column output), or split by a tab.
 */
const BLANKS = /[\r\n\t ]+/g;
/** Each line of a value with several is looked for on its own too, when it is at least this long. */
const LINE_MIN = 8;
/** Shorter values, once without blanks, would black out ordinary output. */
const CORE_MIN = 4;

/**
 * @param {string} name
 * @param {string} value
 * @returns {Needle[]}
 */
function needlesOf(name, value) {
  const marker = Buffer.from(vaultMarker(name));
  const lines = value.split(/\r?\n/);
  const lineCores = lines.length > 1 ? lines.map((line) => line.replace(BLANKS, '')).filter((core) => core.length >= LINE_MIN) : [];
  return [value.replace(BLANKS, ''), ...lineCores].filter((core) => core.length >= CORE_MIN).map((core) => ({ core: Buffer.from(core), marker }));
}
/** @typedef {{ stream: string, end: number }} StreamRun */

/**
 * The vault values of the running jobs, by job. Every job's output is searched for all of
 * them: a command may print what another job left in a shared file.
 */
export class VaultValues {
  constructor() {
    /** @type {Map<string, Record<string, string>>} */
    this.byJob = new Map();
    /** @type {Needle[]} Longest first. */
    this.needles = [];
  }

  /**
   * @param {string} jobId
   * @param {Record<string, string> | null} env the job's values, or null once it ended
   */
  set(jobId, env) {
    if (env) this.byJob.set(jobId, env);
    else this.byJob.delete(jobId);
    this.needles = [...this.byJob.values()]
      .flatMap((values) => Object.entries(values))
      .flatMap(([name, value]) => needlesOf(name, value))
      .sort((a, b) => b.core.length - a.core.length);
  }
}

/**
 * Blacks out vault values in one job's raw output, stdout and stderr together in
 * the order their bytes arrive, before anything splits or cuts lines. Blanks in
 * the output are skipped while matching, so a value that holds line breaks, or
 * that a command folded over lines or split by a tab, is still caught whole; a marker
 * goes to the stream the value began in. The tail that may still grow into a
 * value waits for the next read. Encoded forms of a value are not looked for.
 */
export class Redactor {
  /**
   * @param {VaultValues} values
   * @param {(stream: string, bytes: Buffer) => void} emit
   */
  constructor(values, emit) {
    this.values = values;
    this.emit = emit;
    /** @type {Buffer} */
    this.held = Buffer.alloc(0);
    /** @type {StreamRun[]} Which stream the held bytes came from: runs of `stream` up to `end`. */
    this.runs = [];
  }

  /**
   * @param {string} stream
   * @param {Buffer} chunk
   */
  write(stream, chunk) {
    if (this.values.needles.length === 0 && this.held.length === 0) return this.emit(stream, chunk);
    const data = Buffer.concat([this.held, chunk]);
    this.scan(data, [...this.runs, { stream, end: data.length }], false);
  }

  end() {
    this.scan(this.held, this.runs, true);
  }

  /**
   * @param {Buffer} data
   * @param {StreamRun[]} runs
   * @param {boolean} final
   */
  scan(data, runs, final) {
    const { needles } = this.values;
    const { flat, toData } = withoutBlanks(data);
    const next = needles.map(() => -1);
    let from = 0;
    let search = 0;
    for (;;) {
      let best = -1;
      needles.forEach(({ core }, n) => {
        if (next[n] !== -2 && next[n] < search) next[n] = flat.indexOf(core, search);
        if (next[n] === -1) next[n] = -2;
        if (next[n] >= 0 && (best < 0 || next[n] < next[best])) best = n;
      });
      if (best < 0) break;
      const start = toData(next[best]);
      search = next[best] + needles[best].core.length;
      this.pass(data, runs, from, start);
      this.emit(/** @type {StreamRun} */ (runs.find((run) => run.end > start)).stream, needles[best].marker);
      from = toData(search - 1) + 1;
    }
    const keep = final ? flat.length : partialStart(needles, flat, search);
    const cut = keep < flat.length ? toData(keep) : data.length;
    this.pass(data, runs, from, cut);
    this.held = data.subarray(cut);
    this.runs = runs.filter((run) => run.end > cut).map((run) => ({ stream: run.stream, end: run.end - cut }));
  }

  /**
   * Hands on `data` from `start` to `end`, a run of one stream at a time.
   * @param {Buffer} data
   * @param {StreamRun[]} runs
   * @param {number} start
   * @param {number} end
   */
  pass(data, runs, start, end) {
    let at = start;
    for (const run of runs) {
      if (at >= end) return;
      if (run.end <= at) continue;
      const until = Math.min(run.end, end);
      this.emit(run.stream, data.subarray(at, until));
      at = until;
    }
  }
}

/**
 * Where the shortest end of `flat` begins that is the start of a value, or its length for none.
 * @param {Needle[]} needles
 * @param {Buffer} flat
 * @param {number} from
 */
function partialStart(needles, flat, from) {
  const longest = needles[0]?.core.length ?? 0;
  const firsts = new Set(needles.map(({ core }) => core[0]));
  for (let p = Math.max(from, flat.length - longest + 1); p < flat.length; p++) {
    if (!firsts.has(flat[p])) continue;
    const tail = flat.subarray(p);
    if (needles.some(({ core }) => core.length > tail.length && core.subarray(0, tail.length).equals(tail))) return p;
  }
  return flat.length;
}

/**
 * `data` without its blanks, and where a byte of that sits in `data`.
 * @param {Buffer} data
 */
function withoutBlanks(data) {
  /** @type {{ dataStart: number, flatStart: number, length: number }[]} */
  const pieces = [];
  let flatLength = 0;
  let at = 0;
  /** @param {number} stop */
  const piece = (stop) => {
    if (stop === at) return;
    pieces.push({ dataStart: at, flatStart: flatLength, length: stop - at });
    flatLength += stop - at;
  };
  // Latin-1 keeps one character per byte, so the indexes are those of `data`.
  for (const found of data.toString('latin1').matchAll(BLANKS)) {
    piece(found.index);
    at = found.index + found[0].length;
  }
  piece(data.length);
  const flat = Buffer.concat(pieces.map(({ dataStart, length }) => data.subarray(dataStart, dataStart + length)));
  /** @param {number} index */
  const toData = (index) => {
    let low = 0;
    let high = pieces.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (pieces[middle].flatStart <= index) low = middle;
      else high = middle - 1;
    }
    return pieces[low].dataStart + index - pieces[low].flatStart;
  };
  return { flat, toData };
}
