import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { call, openEvents, signIn, startCloud, until, type Session, type TestCloud } from './helpers.ts';

const webRoot = mkdtempSync(path.join(tmpdir(), 'marn-web-'));
mkdirSync(path.join(webRoot, 'assets'));
writeFileSync(path.join(webRoot, 'index.html'), '<!doctype html><title>app</title>');
writeFileSync(path.join(webRoot, 'assets', 'app-1.js'), 'export {};');

let cloud: TestCloud;
let session: Session;
before(async () => {
  cloud = await startCloud({ webRoot });
  session = await signIn(cloud.url);
});
after(async () => {
  await cloud.close();
  rmSync(webRoot, { recursive: true });
});

const counts = () =>
  ['people', 'bots', 'chats', 'chat_bots', 'messages', 'computers', 'approvals', 'sessions'].map(
    (table) => cloud.db.prepare(`SELECT count(*) FROM ${table}`).pluck().get() as number,
  );

describe('bad input', () => {
  test('gets a clear 4xx on every route family and changes nothing', async () => {
    const bot = session.boot.bots[0];
    const direct = session.boot.chats.find((chat: any) => chat.kind === 'bot').id;
    const group = session.boot.chats.find((chat: any) => chat.kind === 'group').id;
    const huge = JSON.stringify({ text: 'x'.repeat(300 * 1024) });
    type Case = [method: string, path: string, body: unknown, status: number, error: string, reason?: string];
    const cases: Case[] = [
      ['POST', `/api/chats/${direct}/messages`, '{not json', 400, 'invalid_json'],
      ['POST', `/api/chats/${direct}/messages`, [], 400, 'invalid_input', 'body'],
      ['POST', `/api/chats/${direct}/messages`, {}, 400, 'invalid_input', 'text'],
      ['POST', `/api/chats/${direct}/messages`, { text: 42 }, 400, 'invalid_input', 'text'],
      ['POST', `/api/chats/${direct}/messages`, { text: '   ' }, 400, 'invalid_input', 'text'],
      ['POST', `/api/chats/${direct}/messages`, { text: 'x'.repeat(8001) }, 400, 'invalid_input', 'text'],
      ['POST', `/api/chats/${direct}/messages`, huge, 413, 'too_large'],
      ['POST', '/api/chats/c_nothing/messages', { text: 'hi' }, 404, 'not_found', 'chat'],
      ['GET', `/api/chats/${direct}/messages?before=yesterday`, undefined, 400, 'invalid_input', 'before'],
      ['POST', '/api/chats', { bots: [] }, 400, 'invalid_input', 'title'],
      ['POST', '/api/chats', { title: 'G', bots: 'b_1' }, 400, 'invalid_input', 'bots'],
      ['POST', '/api/chats', { title: 'G', bots: ['b_nothing'] }, 400, 'invalid_input', 'bots'],
      ['POST', '/api/chats', { title: 'G', bots: [bot.id, bot.id] }, 400, 'invalid_input', 'bots'],
      ['POST', '/api/chats', { title: 'G', bots: [], topic: 't'.repeat(201) }, 400, 'invalid_input', 'topic'],
      ['PATCH', `/api/chats/${direct}`, { title: 'Mine' }, 400, 'invalid_input', 'chat'],
      ['PATCH', `/api/chats/${group}`, { title: '' }, 400, 'invalid_input', 'title'],
      ['DELETE', `/api/chats/${direct}`, undefined, 400, 'invalid_input', 'chat'],
      ['DELETE', '/api/chats/c_nothing', undefined, 404, 'not_found', 'chat'],
      ['POST', '/api/approvals/a_nothing', { decision: 'maybe' }, 400, 'invalid_input', 'decision'],
      ['POST', '/api/bots/b_nothing/chat', undefined, 404, 'not_found', 'bot'],
      ['POST', '/api/bots', { name: 'Two words' }, 400, 'invalid_input', 'name'],
      ['POST', '/api/bots', { name: 'x'.repeat(17) }, 400, 'invalid_input', 'name'],
      ['POST', '/api/bots', { name: bot.name.toUpperCase() }, 409, 'name_taken', 'name'],
      [
        'POST',
        '/api/bots',
        { name: 'Neo', role: '', instructions: '', shape: 'circle', color: '#ffffff', model: 'm', lang: 'de' },
        400,
        'invalid_input',
        'shape',
      ],
      ['POST', '/api/bots', { name: 'Neo', role: '', instructions: '', shape: 'star', color: 'red', model: 'm', lang: 'de' }, 400, 'invalid_input', 'color'],
      ['POST', '/api/bots', { name: 'Neo', role: '', instructions: '', shape: 'star', color: '#ffffff', model: 'm', lang: 'fr' }, 400, 'invalid_input', 'lang'],
      ['PATCH', `/api/bots/${bot.id}`, { status: 'working' }, 400, 'invalid_input', 'status'],
      ['PATCH', `/api/bots/${bot.id}`, { pinned: 'yes' }, 400, 'invalid_input', 'pinned'],
      ['PATCH', `/api/bots/${bot.id}`, { computerId: 'pc_nothing' }, 400, 'invalid_input', 'computerId'],
      ['PATCH', `/api/bots/${bot.id}`, { name: 'Ok', alwaysAsk: ['x', 1] }, 400, 'invalid_input', 'alwaysAsk'],
      ['DELETE', '/api/bots/b_nothing', undefined, 404, 'not_found', 'bot'],
      ['POST', '/api/computers', { name: ' ' }, 400, 'invalid_input', 'name'],
      ['POST', '/api/computers', { name: 'x'.repeat(41) }, 400, 'invalid_input', 'name'],
      ['POST', '/api/computers/pc_nothing/token', undefined, 404, 'not_found', 'computer'],
      ['POST', '/auth/desktop/start', { challenge: 'short', returnTo: 'http://127.0.0.1:1/callback' }, 400, 'invalid_input', 'challenge'],
      ['POST', '/auth/desktop/exchange', { loginId: 'l_1' }, 400, 'invalid_input', 'code'],
      ['POST', '/runner/hello', { host: 'h' }, 401, 'unauthorized'],
      ['GET', '/api/chats/%E0%A4%A/messages', undefined, 400, 'invalid_input', 'path'],
      ['GET', '/api/nothing', undefined, 404, 'not_found'],
      ['PUT', '/api/bootstrap', undefined, 405, 'method_not_allowed'],
    ];
    const before = counts();
    for (const [method, path, body, status, error, reason] of cases) {
      const options = typeof body === 'string' ? { raw: body, headers: { 'content-type': 'application/json' } } : { body };
      const answer = await call(cloud.url, method, path, { token: session.token, workspace: session.workspace, ...options });
      const label = `${method} ${path} ${typeof body === 'string' ? body.slice(0, 20) : JSON.stringify(body)}`;
      assert.equal(answer.status, status, label);
      assert.equal(answer.body.error, error, label);
      assert.equal(typeof answer.body.message, 'string', label);
      if (reason) assert.equal(answer.body.reason, reason, label);
    }
    assert.deepEqual(counts(), before);
    assert.equal((await call(cloud.url, 'GET', '/api/bootstrap', { token: session.token })).status, 200, 'still serving');
  });

  test('a request under a foreign host name is refused', async () => {
    const status = await new Promise<number>((resolve, reject) => {
      const { port } = new URL(cloud.url);
      request({ host: '127.0.0.1', port, path: '/api/bootstrap', headers: { host: 'evil.example' } }, (res) => {
        res.resume();
        resolve(res.statusCode!);
      })
        .on('error', reject)
        .end();
    });
    assert.equal(status, 400);
  });
});

describe('CORS', () => {
  const preflight = (origin: string) =>
    fetch(`${cloud.url}/api/chats/c_1/messages`, {
      method: 'OPTIONS',
      headers: { origin, 'access-control-request-method': 'PATCH', 'access-control-request-headers': 'authorization, content-type, x-marn-workspace' },
    });

  test("allows the desktop page and the front end's dev server, with the headers and methods they use", async () => {
    for (const origin of ['marn://app', 'http://127.0.0.1:5190']) {
      const res = await preflight(origin);
      assert.equal(res.status, 204, origin);
      assert.equal(res.headers.get('access-control-allow-origin'), origin);
      for (const method of ['GET', 'POST', 'PUT', 'PATCH', 'DELETE']) assert.match(res.headers.get('access-control-allow-methods')!, new RegExp(method));
      assert.equal(res.headers.get('access-control-allow-headers'), 'authorization, content-type, x-marn-workspace');
      const real = await fetch(`${cloud.url}/api/bootstrap`, { headers: { origin, authorization: `Bearer ${session.token}` } });
      assert.equal(real.headers.get('access-control-allow-origin'), origin);
      await real.body?.cancel();
    }
  });

  test('gives other origins nothing', async () => {
    for (const origin of ['http://evil.example', 'http://localhost:5190', 'marn://app.evil']) {
      const res = await preflight(origin);
      assert.equal(res.status, 403, origin);
      assert.equal(res.headers.get('access-control-allow-origin'), null);
      const real = await fetch(`${cloud.url}/auth/config`, { headers: { origin } });
      assert.equal(real.headers.get('access-control-allow-origin'), null);
      await real.body?.cancel();
    }
  });
});

describe('the browser version', () => {
  test("serves files, and index.html for the app's routes", async () => {
    const cases: [string, number, RegExp][] = [
      ['/', 200, /<title>app/],
      ['/chat/c_1', 200, /<title>app/],
      ['/auth/done?code=x&state=y', 200, /<title>app/],
      ['/assets/app-1.js', 200, /export/],
      ['/assets/gone-2.js', 404, /Not found/],
      ['/../package.json', 404, /Not found/],
      ['/%2e%2e/%2e%2e/devcloud/package.json', 404, /Not found/],
      ['/assets/..%2f..%2fpackage.json', 404, /Not found/],
      ['/%00', 404, /Not found/],
    ];
    for (const [path, status, body] of cases) {
      const res = await fetch(cloud.url + path);
      assert.equal(res.status, status, path);
      assert.match(await res.text(), body, path);
    }
    const script = await fetch(`${cloud.url}/assets/app-1.js`);
    assert.match(script.headers.get('content-type')!, /javascript/);
    await script.body?.cancel();
  });

  test('without a built front end says how to build it', async () => {
    const bare = await startCloud({ webRoot: path.join(webRoot, 'missing') });
    const res = await fetch(`${bare.url}/`);
    assert.equal(res.status, 503);
    assert.match(res.headers.get('content-type')!, /text\/plain/);
    assert.match(await res.text(), /not built/);
    await bare.close();
  });
});

describe('the event stream', () => {
  test('opens with a comment and forgets a page that disconnects', async () => {
    const res = await fetch(`${cloud.url}/api/events`, { headers: { authorization: `Bearer ${session.token}` } });
    assert.match(res.headers.get('content-type')!, /text\/event-stream/);
    const reader = res.body!.getReader();
    const first = new TextDecoder().decode((await reader.read()).value);
    assert.match(first, /^: /);
    assert.equal(cloud.app.cloud.events.count(session.workspace), 1);
    await reader.cancel();
    await until(() => cloud.app.cloud.events.count(session.workspace) === 0, 5000, 'the page is forgotten');
  });

  test('fans an event out to every page of the workspace, and only there', async () => {
    const other = await signIn(cloud.url, 'someone.else@example.org');
    const pages = await Promise.all([openEvents(cloud.url, session), openEvents(cloud.url, session)]);
    const stranger = await openEvents(cloud.url, other);
    const group = session.boot.chats.find((chat: any) => chat.kind === 'group').id;
    const sent = await call(cloud.url, 'POST', `/api/chats/${group}/messages`, { token: session.token, body: { text: 'An alle' } });
    for (const page of pages) await page.waitFor((e) => e.type === 'message.created' && e.message.id === sent.body.message.id);
    // The stranger's own group gets a message too; once it arrives, the other one would have as well.
    const theirs = other.boot.chats.find((chat: any) => chat.kind === 'group').id;
    await call(cloud.url, 'POST', `/api/chats/${theirs}/messages`, { token: other.token, body: { text: 'Nur wir' } });
    await stranger.waitFor((e) => e.type === 'message.created' && e.message.chatId === theirs);
    assert.ok(!stranger.events.some((e) => e.message?.id === sent.body.message.id));
    for (const page of [...pages, stranger]) page.close();
  });
});
