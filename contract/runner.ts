// The runner protocol: a runner dials out to the cloud with its key, reports its
// machine, polls for jobs and sends their output back on one long-lived upload.
import Type from 'typebox';
import { RunnerBrowserAction } from './computers.js';
import { OUTPUT_LINE_MAX, UPLOAD_ID_PATTERN } from './limits.js';
import { closed } from './schema.js';

export const RunnerHello = {
  body: Type.Object(
    {
      host: Type.String({ maxLength: 255 }),
      os: Type.String({ maxLength: 255 }),
      cpu: Type.Integer({ minimum: 0, maximum: 100_000 }),
      ram: Type.String({ maxLength: 64 }),
      /** The runner runs inside a container. */
      docker: Type.Boolean(),
      version: Type.String({ maxLength: 64 }),
    },
    closed,
  ),
  answer: Type.Object({ computerId: Type.String() }),
};

/**
 * The poll: answers at once when jobs are queued or whether anyone watches the
 * browser differs from what the runner says it believes, else waits a while for one.
 */
export const RunnerJobs = {
  query: Type.Object({ watched: Type.Optional(Type.Enum(['0', '1'])) }, closed),
  answer: Type.Object({
    jobs: Type.Array(
      Type.Object({
        id: Type.String(),
        /** The bot whose command it is: its jobs share a working folder, a home and a temporary folder that other bots' jobs never see. */
        botId: Type.Optional(Type.String()),
        command: Type.String(),
        timeoutMs: Type.Integer(),
        /** Vault values the command gets in its environment, by name. */
        env: Type.Optional(Type.Record(Type.String(), Type.String())),
      }),
    ),
    /** Actions for the runner's browser, in order. */
    browser: Type.Array(RunnerBrowserAction),
    /** Someone watches the browser: the runner streams its pictures while this holds, and only then. */
    watched: Type.Boolean(),
  }),
};

export const RunnerOutput = {
  body: Type.Object(
    {
      lines: Type.Array(Type.Object({ stream: Type.Enum(['out', 'err']), data: Type.String({ maxLength: OUTPUT_LINE_MAX }) }, closed), { maxItems: 200 }),
    },
    closed,
  ),
};

/**
 * The upload: the body is newline-delimited JSON records numbered from 1 on, each with
 * its `kind`; a runner sends them again after a dropped connection until the cloud
 * acknowledges them. Blank lines carry nothing: a runner opens its upload with one, so the
 * call reaches the cloud before there is any output. An output record carries lines of one
 * job and one stream in a row, as one `text` with a line break between two lines: a busy
 * command sends hundreds of thousands of lines, and one string for all costs less than an
 * object for each, to write and to read.
 */
export const RunnerUpload = {
  query: Type.Object({ upload: Type.String({ pattern: UPLOAD_ID_PATTERN }) }, closed),
  record: Type.Object(
    {
      seq: Type.Integer({ minimum: 1 }),
      kind: Type.Literal('output'),
      jobId: Type.String({ maxLength: 64 }),
      stream: Type.Enum(['out', 'err']),
      /** At most `UPLOAD_RECORD_LINES` lines of at most `OUTPUT_LINE_MAX` characters each. */
      text: Type.String(),
    },
    closed,
  ),
  /**
   * The cloud's answer, one JSON line at a time: `ack` is the last record it took (sent
   * now and then while the upload is idle too); `refused` ends the upload, saying why
   * the record after `ack` was not taken; `skipped` says why taken records went nowhere.
   */
  answer: Type.Object({ ack: Type.Integer(), refused: Type.Optional(Type.String()), skipped: Type.Optional(Type.Array(Type.String())) }),
};

export const RunnerDone = {
  /** `exitCode` is null when the command was killed. */
  body: Type.Object({ exitCode: Type.Union([Type.Integer(), Type.Null()]) }, closed),
};
