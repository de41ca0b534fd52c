/** Raised inside a background task when the server shuts down while it waits. */
export class Cancelled extends Error {}

/**
 * Background work of the server (demo bots writing, call timers). Every wait
 * goes through here, so closing the server ends all of it at the next wait.
 */
export class Tasks {
  private waiting = new Map<NodeJS.Timeout, () => void>();
  private closed = false;

  wait(ms: number): Promise<void> {
    if (this.closed) return Promise.reject(new Cancelled());
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting.delete(timer);
        resolve();
      }, ms);
      this.waiting.set(timer, () => reject(new Cancelled()));
    });
  }

  /** Starts a task; a failure other than cancellation is reported and ends only that task. */
  run(task: () => Promise<void>): void {
    if (this.closed) return;
    task().catch((error: unknown) => {
      if (!(error instanceof Cancelled)) console.error('background task failed:', error);
    });
  }

  close(): void {
    this.closed = true;
    for (const [timer, cancel] of this.waiting) {
      clearTimeout(timer);
      cancel();
    }
    this.waiting.clear();
  }
}
