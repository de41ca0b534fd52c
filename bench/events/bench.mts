/**
 * Event-stream fan-out of the dev cloud: one server, many connected pages.
 *
 * 1. Deltas: the server publishes bursts of `message.delta` events (as a bot
 *    writing fast would); every page reads them over real HTTP. Figures: how many
 *    deltas per second reach all pages, and the p99 delay from publish to arrival.
 * 2. Posts: a person posts messages over HTTP; figure: the p99 delay from the
 *    post to the `message.created` event at every page.
 *
 * Each is run with 1 page (the baseline) and with 50, and printed as a ratio.
 * Counts and times are bounded.
 */
import { request, type IncomingMessage } from 'node:http';
import { performance } from 'node:perf_hooks';
import { call, signIn, startCloud, type Session, type TestCloud } from '../../devcloud/test/helpers.ts';
import type { LiveEvent } from '../../contract/index.ts';

const PAGES = 50;
const DELTAS = 3000;
const BURST = 50;
const POSTS = 100;
const RUN_LIMIT_MS = 30_000;

interface Page {
  arrivals: Map<string, number>;
  close(): void;
}

/** A page's event stream, read with a plain HTTP client; records when each tagged event arrived. */
function openPage(url: string, session: Session, tagOf: (event: LiveEvent) => string | undefined): Promise<Page> {
  return new Promise((resolve, reject) => {
    const arrivals = new Map<string, number>();
    const req = request(`${url}/api/events`, {
      headers: { authorization: `Bearer ${session.token}`, 'x-marn-workspace': session.workspace },
    });
    req.on('response', (res: IncomingMessage) => {
      res.setEncoding('utf8');
      let buffer = '';
      res.on('data', (chunk: string) => {
        buffer += chunk;
        for (let end = buffer.indexOf('\n\n'); end >= 0; end = buffer.indexOf('\n\n')) {
          const block = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const data = block.split('\n').find((line) => line.startsWith('data: '));
          if (!data) continue;
          const tag = tagOf(JSON.parse(data.slice(6)));
          if (tag !== undefined) arrivals.set(tag, performance.now());
        }
      });
      resolve({ arrivals, close: () => req.destroy() });
    });
    req.on('error', reject);
    req.end();
  });
}

async function until(condition: () => boolean, what: string): Promise<void> {
  const start = performance.now();
  while (!condition()) {
    if (performance.now() - start > RUN_LIMIT_MS) throw new Error(`${what}: not done within ${RUN_LIMIT_MS} ms`);
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
}

const p99 = (values: number[]) => values.sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * 0.99))];

async function deltaRun(cloud: TestCloud, session: Session, pages: number) {
  const open = await Promise.all(Array.from({ length: pages }, () => openPage(cloud.url, session, (e) => (e.type === 'message.delta' ? e.text : undefined))));
  await until(() => cloud.app.cloud.events.count(session.workspace) === pages, 'pages connect');
  const sentAt = new Map<string, number>();
  const start = performance.now();
  for (let i = 0; i < DELTAS; i += BURST) {
    for (let j = i; j < Math.min(DELTAS, i + BURST); j++) {
      const tag = `piece-${j} `;
      sentAt.set(tag, performance.now());
      cloud.app.cloud.publish(session.workspace, { type: 'message.delta', id: 'm_bench', text: tag });
    }
    await new Promise((resolve) => setImmediate(resolve));
  }
  await until(() => open.every((page) => page.arrivals.size === DELTAS), 'deltas arrive');
  const last = open.reduce((latest, page) => Math.max(latest, ...page.arrivals.values()), 0);
  const seconds = (last - start) / 1000;
  const delays = open.flatMap((page) => [...page.arrivals].map(([tag, at]) => at - sentAt.get(tag)!));
  for (const page of open) page.close();
  await until(() => cloud.app.cloud.events.count(session.workspace) === 0, 'pages disconnect');
  return { perSecond: DELTAS / seconds, p99: p99(delays) };
}

async function postRun(cloud: TestCloud, session: Session, pages: number) {
  const open = await Promise.all(
    Array.from({ length: pages }, () => openPage(cloud.url, session, (e) => (e.type === 'message.created' ? e.message.text?.de : undefined))),
  );
  await until(() => cloud.app.cloud.events.count(session.workspace) === pages, 'pages connect');
  const chat = (await call(cloud.url, 'POST', '/api/chats', { token: session.token, body: { title: 'Bench', bots: [] } })).body.chat;
  const delays: number[] = [];
  for (let i = 0; i < POSTS; i++) {
    const text = `post ${pages}-${i}`;
    const postedAt = performance.now();
    await call(cloud.url, 'POST', `/api/chats/${chat.id}/messages`, { token: session.token, body: { text } });
    await until(() => open.every((page) => page.arrivals.has(text)), 'message arrives');
    for (const page of open) delays.push(page.arrivals.get(text)! - postedAt);
  }
  for (const page of open) page.close();
  await until(() => cloud.app.cloud.events.count(session.workspace) === 0, 'pages disconnect');
  return { p99: p99(delays) };
}

const cloud = await startCloud();
try {
  const session = await signIn(cloud.url, 'bench@example.org');
  const deltaBase = await deltaRun(cloud, session, 1);
  const deltaMany = await deltaRun(cloud, session, PAGES);
  const postBase = await postRun(cloud, session, 1);
  const postMany = await postRun(cloud, session, PAGES);
  const fmt = (n: number, digits = 1) => n.toFixed(digits);
  console.log(`bench/events: ${DELTAS} message.delta events in bursts of ${BURST}; ${POSTS} posted messages`);
  console.log(
    `deltas reaching every page:   1 page ${fmt(deltaBase.perSecond, 0)}/s   ${PAGES} pages ${fmt(deltaMany.perSecond, 0)}/s   ratio ${fmt(deltaMany.perSecond / deltaBase.perSecond, 3)}`,
  );
  console.log(
    `  events delivered:           1 page ${fmt(deltaBase.perSecond, 0)}/s   ${PAGES} pages ${fmt(deltaMany.perSecond * PAGES, 0)}/s   ratio ${fmt((deltaMany.perSecond * PAGES) / deltaBase.perSecond, 2)}`,
  );
  console.log(
    `p99 delay publish -> arrival: 1 page ${fmt(deltaBase.p99)} ms   ${PAGES} pages ${fmt(deltaMany.p99)} ms   ratio ${fmt(deltaMany.p99 / deltaBase.p99, 2)}`,
  );
  console.log(
    `p99 delay post -> arrival:    1 page ${fmt(postBase.p99)} ms   ${PAGES} pages ${fmt(postMany.p99)} ms   ratio ${fmt(postMany.p99 / postBase.p99, 2)}`,
  );
} finally {
  await cloud.close();
}
