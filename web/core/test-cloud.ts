// A stand-in for the cloud in unit tests: answers by method and path, and hands out
// event streams that the test writes to.
import { vi } from 'vitest';
import { cloudUrl } from './config';

type Handler = (init: RequestInit) => Response | Promise<Response>;

export interface FakeCloud {
  fetch: ReturnType<typeof vi.fn<typeof fetch>>;
  on(method: string, path: string, handler: Handler): void;
  /** Requests made, as "METHOD /path". */
  requests(): string[];
  /** Writes to the newest open event stream. */
  push(text: string): void;
  /** Ends the newest open event stream. */
  close(): void;
}

export const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

export function fakeCloud(): FakeCloud {
  const handlers = new Map<string, Handler>();
  let stream: ReadableStreamDefaultController<Uint8Array> | undefined;
  const openStream = (init: RequestInit) =>
    new Response(
      new ReadableStream<Uint8Array>({
        start(controller) {
          stream = controller;
          init.signal?.addEventListener('abort', () => controller.error(new DOMException('aborted', 'AbortError')));
        },
      }),
    );
  handlers.set('GET /api/events', openStream);

  const fetchMock = vi.fn<typeof fetch>(async (input, init = {}) => {
    const key = `${init.method ?? 'GET'} ${String(input).slice(cloudUrl.length)}`;
    const handler = handlers.get(key);
    if (!handler) return new Response(null, { status: 404 });
    return handler(init);
  });
  return {
    fetch: fetchMock,
    on: (method, path, handler) => handlers.set(`${method} ${path}`, handler),
    requests: () => fetchMock.mock.calls.map(([input, init]) => `${init?.method ?? 'GET'} ${String(input).slice(cloudUrl.length)}`),
    push: (text) => stream?.enqueue(new TextEncoder().encode(text)),
    close: () => stream?.close(),
  };
}
