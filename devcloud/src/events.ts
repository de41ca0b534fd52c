import type { ServerResponse } from 'node:http';
import type { LiveEvent } from '../../contract/index.ts';

/** Whose stream it is: the person, the workspace they chose, and the session it was opened with. */
export interface Viewer {
  workspaceId: string;
  personId: string;
  /** Names the session (a digest of its token); its streams end when it does. */
  session: string;
}

interface Client extends Viewer {
  res: ServerResponse;
}

/** A comment line every so often keeps idle proxies from closing the stream. */
const HEARTBEAT_MS = 15_000;
/** A page that stops reading is dropped rather than buffered without end; it reconnects and bootstraps. */
const MAX_BUFFERED_BYTES = 1024 * 1024;
/** Above this much unsent, a page is behind: a sender that can wait waits until it caught up. */
const BEHIND_BYTES = 256 * 1024;
/** A page behind for this long is dropped, so it does not hold back its workspace's senders. */
const CATCH_UP_MS = 10_000;

const block = (event: LiveEvent) => `event: marn\ndata: ${JSON.stringify(event)}\n\n`;
/** How the block of an output event with empty data ends; its data goes before it. */
const EMPTY_DATA_END = '""}\n\n';

/**
 * About the longest text the stream's blocks are written in. A longer string gets memory of its
 * own, fresh from the system each time, and that cost more than building the text.
 */
const TEXT_CHARS = 64 * 1024;

/**
 * The stream's blocks of the events, in order, in texts of about `TEXT_CHARS`. A command's
 * output comes by the hundred thousand lines, so what the lines of one job and stream share
 * is written once for them.
 */
function blocks(events: LiveEvent[]): string[] {
  const texts: string[] = [];
  let pieces: string[] = [];
  let chars = 0;
  const add = (piece: string) => {
    pieces.push(piece);
    chars += piece.length;
  };
  let lineStart = '';
  let startOf: LiveEvent | undefined;
  for (const event of events) {
    if (event.type !== 'computer.output') {
      add(block(event));
    } else {
      if (startOf?.type !== 'computer.output' || startOf.jobId !== event.jobId || startOf.stream !== event.stream || startOf.computerId !== event.computerId) {
        const { type, computerId, jobId, stream } = event;
        lineStart = block({ type, computerId, jobId, stream, data: '' }).slice(0, -EMPTY_DATA_END.length);
        startOf = event;
      }
      add(lineStart);
      add(JSON.stringify(event.data));
      add('}\n\n');
    }
    if (chars < TEXT_CHARS) continue;
    texts.push(pieces.join(''));
    pieces = [];
    chars = 0;
  }
  if (pieces.length > 0) texts.push(pieces.join(''));
  return texts;
}

/** Fans live events out to every connected page of a workspace. */
export class EventHub {
  private clients = new Set<Client>();
  private heartbeat = setInterval(() => this.writeAll(': ping\n\n'), HEARTBEAT_MS).unref();

  /**
   * Turns the response into an event stream, with `headers` added to its own;
   * it is forgotten when the connection closes.
   */
  connect(viewer: Viewer, res: ServerResponse, headers: Record<string, number | string | string[] | undefined> = {}): void {
    res.writeHead(200, {
      ...headers,
      'content-type': 'text/event-stream; charset=utf-8',
      'cache-control': 'no-store',
      'x-accel-buffering': 'no',
    });
    res.write(': connected\n\n');
    const client = { ...viewer, res };
    this.clients.add(client);
    res.on('close', () => this.clients.delete(client));
  }

  /** Sends the event to the workspace's pages, or only to one person's pages when `personId` is given. */
  publish(workspaceId: string, event: LiveEvent, personId?: string): void {
    this.publishAll(workspaceId, [event], personId);
  }

  /** Sends the events as `publish` does, in order, each page's in one network write. */
  publishAll(workspaceId: string, events: LiveEvent[], personId?: string): void {
    if (events.length === 0) return;
    let texts: string[] | undefined;
    for (const client of this.clients) {
      if (client.workspaceId !== workspaceId) continue;
      if (personId !== undefined && client.personId !== personId) continue;
      texts ??= blocks(events);
      this.write(client, texts);
    }
  }

  /**
   * Resolves once every page of the workspace took what was written to it, up to a little;
   * pages that stay behind too long are dropped. Undefined when none is behind.
   */
  caughtUp(workspaceId: string): Promise<void> | undefined {
    const behind = [...this.clients].filter((client) => client.workspaceId === workspaceId && client.res.writableLength > BEHIND_BYTES);
    if (behind.length === 0) return undefined;
    return Promise.all(
      behind.map(
        (client) =>
          new Promise<void>((resolve) => {
            const done = () => {
              clearTimeout(timer);
              client.res.off('drain', done).off('close', done);
              resolve();
            };
            const timer = setTimeout(() => {
              this.clients.delete(client);
              client.res.destroy();
            }, CATCH_UP_MS);
            client.res.on('drain', done).on('close', done);
          }),
      ),
    ).then(() => undefined);
  }

  /**
   * Ends at once the streams that lost their right: a session that ended, or a person who
   * left the workspace or lost a role there. A page reconnects and is checked afresh.
   */
  end(match: { session: string } | { workspaceId: string; personId: string }): void {
    for (const client of this.clients) {
      const hit = 'session' in match ? client.session === match.session : client.workspaceId === match.workspaceId && client.personId === match.personId;
      if (!hit) continue;
      this.clients.delete(client);
      client.res.end();
    }
  }

  /** How many pages are connected, for one workspace or in all. */
  count(workspaceId?: string): number {
    let n = 0;
    for (const client of this.clients) if (workspaceId === undefined || client.workspaceId === workspaceId) n++;
    return n;
  }

  close(): void {
    clearInterval(this.heartbeat);
    for (const client of this.clients) client.res.end();
    this.clients.clear();
  }

  private writeAll(text: string): void {
    for (const client of this.clients) this.write(client, [text]);
  }

  /** Writes the texts in one network write. */
  private write(client: Client, texts: string[]): void {
    if (client.res.writableLength > MAX_BUFFERED_BYTES) {
      this.clients.delete(client);
      client.res.destroy();
      return;
    }
    client.res.cork();
    for (const text of texts) client.res.write(text);
    client.res.uncork();
  }
}
