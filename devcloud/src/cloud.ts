import type { Db } from './db.ts';
import type { LiveEvent } from '../../contract/index.ts';
import type { EventHub } from './events.ts';
import type { Tasks } from './tasks.ts';

export interface Clock {
  now(): number;
}

/** Timings of the server's own activity; tests and the benchmark shorten them. */
export interface Pace {
  /** Pause between two pieces of a demo bot's reply. */
  replyMs: number;
  /** How long a runner may be away between two calls before its computer counts as offline. */
  runnerGraceMs: number;
  /** How long a runner's job poll waits for a job before it answers an empty list. */
  runnerPollMs: number;
  /** How long a computer's browser counts as watched after a member last read its state or picture. */
  browserWatchMs: number;
}

export const DEFAULT_PACE: Pace = { replyMs: 60, runnerGraceMs: 5000, runnerPollMs: 25_000, browserWatchMs: 5000 };

/**
 * How dictation reaches the speech provider; the key is always the workspace's
 * own. `url` replaces the provider's own address (a local speech server, or a
 * stand-in in tests).
 */
export interface SpeechSettings {
  url?: string;
  model?: string;
}

/** Everything a route or a demo bot works with. */
export interface Cloud {
  db: Db;
  clock: Clock;
  events: EventHub;
  tasks: Tasks;
  pace: Pace;
  speech: SpeechSettings;
  /** A time stamp text, strictly later than every one handed out before. */
  stamp(): string;
  publish(workspaceId: string, event: LiveEvent, personId?: string): void;
}

export function monotonicStamps(clock: Clock): () => string {
  let last = 0;
  return () => {
    last = Math.max(clock.now(), last + 1);
    return new Date(last).toISOString();
  };
}
