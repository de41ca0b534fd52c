import type { ServerResponse } from 'node:http';
import type { Readable } from 'node:stream';
import { StringDecoder } from 'node:string_decoder';
import type { Static } from 'typebox';
import { Compile } from 'typebox/compile';
import { OUTPUT_LINE_MAX, RunnerUpload, UPLOAD_RECORD_BYTES, UPLOAD_RECORD_LINES } from '../../../contract/index.ts';
import type { Db } from '../db.ts';
import type { EventHub } from '../events.ts';
import type { Computer } from '../data/computers.ts';
import { jobsOf, type Job } from '../data/jobs.ts';
import type { OutputBurst, RunnerHub } from './hub.ts';

/** An idle upload hears from the cloud this often, so neither end takes it for dead. */
const UPLOAD_PING_MS = 15_000;

type Answer = Static<typeof RunnerUpload.answer>;

const readRecord = Compile(RunnerUpload.record);

/**
 * Where a computer's upload stands: the last record the cloud took of it. An upload new
 * here starts where its first record says, as after the cloud restarted.
 */
interface Position {
  upload: string;
  taken: number;
  fresh: boolean;
}

/**
 * Reads runners' uploads. Each chunk that arrives is one burst: its records are taken in
 * order, and their lines go out together. A record sent again after a dropped connection
 * is known by its number and taken once.
 */
export class Uploads {
  private positions = new Map<string, Position>();

  constructor(
    private db: Db,
    private events: EventHub,
    private hub: RunnerHub,
  ) {}

  /** Reads the upload `body` of the computer to its end, answering on `res`; resolves when both are done. */
  read(computer: Computer, upload: string, body: Readable, res: ServerResponse): Promise<void> {
    let position = this.positions.get(computer.id);
    if (position?.upload !== upload) {
      position = { upload, taken: 0, fresh: true };
      this.positions.set(computer.id, position);
    }
    const at = position;
    res.writeHead(200, { 'content-type': 'application/x-ndjson', 'cache-control': 'no-store' });
    const answer = (value: Answer) => res.write(`${JSON.stringify(value)}\n`);
    answer({ ack: at.taken });
    const ping = setInterval(() => answer({ ack: at.taken }), UPLOAD_PING_MS);
    const decoder = new StringDecoder('utf8');
    let rest = '';
    return new Promise((resolve) => {
      let finished = false;
      const finish = (last?: Answer) => {
        if (finished) return;
        finished = true;
        clearInterval(ping);
        body.off('data', onData);
        // The rest of the body is read and dropped, so the answer reaches the runner.
        body.resume();
        res.end(last ? `${JSON.stringify(last)}\n` : undefined);
        resolve();
      };
      const onData = (chunk: Buffer) => {
        const records = (rest + decoder.write(chunk)).split('\n');
        rest = records.pop()!;
        const { refused, skipped } = this.take(computer, at, records);
        if (!refused && Buffer.byteLength(rest) > UPLOAD_RECORD_BYTES) {
          return finish({ ack: at.taken, refused: `record ${at.taken + 1} is longer than ${UPLOAD_RECORD_BYTES} bytes` });
        }
        if (refused) return finish({ ack: at.taken, refused, ...(skipped.length > 0 ? { skipped } : {}) });
        answer({ ack: at.taken, ...(skipped.length > 0 ? { skipped } : {}) });
        // The runner waits while pages are behind, rather than the pages being dropped.
        const caughtUp = this.events.caughtUp(computer.workspaceId);
        if (!caughtUp) return;
        body.pause();
        caughtUp.then(() => finished || body.resume());
      };
      body.on('data', onData);
      body.on('end', () => finish(rest.trim() ? { ack: at.taken, refused: `record ${at.taken + 1} ends without a line break` } : undefined));
      body.on('error', () => finish());
      res.on('close', () => finish());
    });
  }

  /** Takes the records in order up to a bad one, which is refused with the reason. */
  private take(computer: Computer, at: Position, records: string[]): { refused?: string; skipped: string[] } {
    const burst: OutputBurst = [];
    const skipped: string[] = [];
    let running: Map<string, Job> | undefined;
    let refused: string | undefined;
    for (const text of records) {
      if (text === '') continue;
      const next = at.taken + 1;
      const record = parsed(text);
      if (record === undefined) {
        refused = `record ${next} is not JSON`;
        break;
      }
      if (!readRecord.Check(record)) {
        const [error] = readRecord.Errors(record);
        refused = `record ${next} is not an output record: ${error ? `${error.instancePath || 'it'} ${error.message}` : 'it has the wrong form'}`;
        break;
      }
      if (at.fresh) at.taken = record.seq - 1;
      at.fresh = false;
      // Sent again after a dropped connection: taken before.
      if (record.seq <= at.taken) continue;
      if (record.seq !== at.taken + 1) {
        refused = `record ${record.seq} came before record ${at.taken + 1}`;
        break;
      }
      const lines = record.text.split('\n');
      const wrong = linesWrong(lines);
      if (wrong) {
        refused = `record ${next} is not an output record: /text ${wrong}`;
        break;
      }
      at.taken = record.seq;
      running ??= new Map(jobsOf(this.db, computer.id, 'running').map((job) => [job.id, job]));
      const job = running.get(record.jobId);
      if (job) burst.push({ job, lines: lines.map((data) => ({ stream: record.stream, data })) });
      else skipped.push(`record ${record.seq}: no job ${record.jobId} runs on this computer`);
    }
    if (burst.length > 0) this.hub.output(computer, burst);
    return { refused, skipped };
  }
}

/** What is wrong with the lines of a record, or undefined when nothing is. */
function linesWrong(lines: string[]): string | undefined {
  if (lines.length > UPLOAD_RECORD_LINES) return `has more than ${UPLOAD_RECORD_LINES} lines`;
  const long = lines.findIndex((line) => line.length > OUTPUT_LINE_MAX);
  return long < 0 ? undefined : `line ${long + 1} is longer than ${OUTPUT_LINE_MAX} characters`;
}

function parsed(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}
