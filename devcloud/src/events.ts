import type { ServerResponse } from 'node:http';
import type { LiveEvent } from '../../contract/index.ts';

interface Client {
  workspaceId: string;
  personId: string;
  res: ServerResponse;
}

/** A comment line every so often keeps idle proxies from closing the stream. */
const HEARTBEAT_MS = 15_000;
/** A page that stops reading is dropped rather than buffered without end; it reconnects and bootstraps. */
const MAX_BUFFERED_BYTES = 1024 * 1024;

/** Fans live events out to every connected page of a workspace. */
export class EventHub {
  private clients = new Set<Client>();
  private heartbeat = setInterval(() => this.writeAll(': ping\n\n'), HEARTBEAT_MS).unref();

  /**
   * Turns the response into an event stream, with `headers` added to its own;
   * it is forgotten when the connection closes.
   */
  connect(workspaceId: string, personId: string, res: ServerResponse, headers: Record<string, number | string | string[] | undefined> = {}): void {
    res.writeHead(200, {
      ...headers,
      'content-type': 'text/event-stream; charset=utf-8',
      'cache-control': 'no-store',
      'x-accel-buffering': 'no',
    });
    res.write(': connected\n\n');
    const client = { workspaceId, personId, res };
    this.clients.add(client);
    res.on('close', () => this.clients.delete(client));
  }

  /** Sends the event to the workspace's pages, or only to one person's pages when `personId` is given. */
  publish(workspaceId: string, event: LiveEvent, personId?: string): void {
    const block = `event: marn\ndata: ${JSON.stringify(event)}\n\n`;
    for (const client of this.clients) {
      if (client.workspaceId !== workspaceId) continue;
      if (personId !== undefined && client.personId !== personId) continue;
      this.write(client, block);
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
    for (const client of this.clients) this.write(client, text);
  }

  private write(client: Client, text: string): void {
    if (client.res.writableLength > MAX_BUFFERED_BYTES) {
      this.clients.delete(client);
      client.res.destroy();
      return;
    }
    client.res.write(text);
  }
}
