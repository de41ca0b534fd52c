// A stand-in for the desktop shell's bridge in unit tests: every runner command is
// recorded and answered by the test, and native events are sent by the test.
import { vi } from 'vitest';

type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  /** Commands called, as "name" or "name {json args}" when arguments were given. */
  calls: string[];
  /** Answers a command: a value, a thrown value (rejection), or a promise. */
  on(cmd: string, answer: Answer): void;
  /** Sends a native event to every listener of it. */
  emit(event: string, payload: unknown): void;
  listeners(event: string): number;
}

/** A promise the test settles by hand. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export function fakeBridge(): FakeBridge {
  const answers = new Map<string, Answer>();
  const callbacks = new Map<number, (data: unknown) => void>();
  const subscriptions = new Map<number, { event: string; handler: number }>();
  const calls: string[] = [];
  let nextId = 1;
  window.__MARN__ = {
    transformCallback: (fn) => {
      callbacks.set(nextId, fn);
      return nextId++;
    },
    unregisterCallback: (id) => callbacks.delete(id),
    invoke: vi.fn(async (cmd: string, args: Record<string, unknown>) => {
      if (cmd === 'plugin:event|listen') {
        const id = nextId++;
        subscriptions.set(id, { event: String(args.event), handler: Number(args.handler) });
        return id;
      }
      if (cmd === 'plugin:event|unlisten') return void subscriptions.delete(Number(args.eventId));
      calls.push(Object.keys(args).length ? `${cmd} ${JSON.stringify(args)}` : cmd);
      const answer = answers.get(cmd);
      return answer ? answer(args) : null;
    }),
  };
  return {
    calls,
    on: (cmd, answer) => answers.set(cmd, answer),
    emit: (event, payload) => {
      for (const [id, sub] of subscriptions) if (sub.event === event) callbacks.get(sub.handler)?.({ event, id, payload });
    },
    listeners: (event) => [...subscriptions.values()].filter((sub) => sub.event === event && callbacks.has(sub.handler)).length,
  };
}

export function removeBridge(): void {
  delete window.__MARN__;
}
