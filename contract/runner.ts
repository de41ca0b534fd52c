// The runner protocol: a runner dials out to the cloud with its key, reports its
// machine, polls for jobs and sends their output back.
import Type from 'typebox';
import { RunnerBrowserAction } from './computers.js';

const closed = { additionalProperties: false } as const;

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

/** Longest output line; the runner cuts its lines to this. */
export const OUTPUT_LINE_MAX = 4000;

export const RunnerOutput = {
  body: Type.Object(
    {
      lines: Type.Array(Type.Object({ stream: Type.Enum(['out', 'err']), data: Type.String({ maxLength: OUTPUT_LINE_MAX }) }, closed), { maxItems: 200 }),
    },
    closed,
  ),
};

export const RunnerDone = {
  /** `exitCode` is null when the command was killed. */
  body: Type.Object({ exitCode: Type.Union([Type.Integer(), Type.Null()]) }, closed),
};
