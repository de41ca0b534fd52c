import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { call, dumpTables, pkcePair, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

let cloud: TestCloud;
let session: Session;
let runnerKey: string;
before(async () => {
  cloud = await startCloud();
  session = await signIn(cloud.url);
  const computer = await call(cloud.url, 'POST', '/api/computers', { token: session.token, body: { name: 'Box' } });
  runnerKey = computer.body.token;
});
after(() => cloud.close());

/**
 * A call with a body that fits its schema, the field to leave out, and the
 * field to send with a wrong type (with the value to send).
 */
type Route = [method: string, path: string, fits: Record<string, unknown>, missing: string | null, wrong: [string, unknown], as?: 'runner'];

describe('one policy for bad bodies', () => {
  test('a wrong type, a missing field or an unknown field is 400 invalid_input naming the field, on every route, and changes nothing', async () => {
    const bot = session.boot.bots[0];
    const group = session.boot.chats.find((chat: any) => chat.kind === 'group').id;
    const { challenge } = pkcePair();
    const routes: Route[] = [
      ['POST', '/auth/desktop/start', { challenge, returnTo: 'http://127.0.0.1:4444/callback' }, 'returnTo', ['challenge', 7]],
      ['POST', '/auth/desktop/exchange', { loginId: 'l_1', code: 'c', secret: 's'.repeat(43), device: 'Browser' }, 'secret', ['device', null]],
      ['POST', '/api/chats', { title: 'Team', bots: [bot.id] }, 'bots', ['title', ['Team']]],
      ['PATCH', `/api/chats/${group}`, { title: 'Team' }, null, ['bots', bot.id]],
      ['POST', `/api/chats/${group}/messages`, { text: 'hi' }, 'text', ['text', { de: 'hi', en: 'hi' }]],
      ['POST', '/api/approvals/a_1', { decision: 'approve' }, 'decision', ['decision', true]],
      ['POST', '/api/bots', { name: 'Neo', role: '', instructions: '', shape: 'star', color: '#ffffff', model: 'm', lang: 'de' }, 'model', ['instructions', 5]],
      ['PATCH', `/api/bots/${bot.id}`, { pinned: true }, null, ['askWrites', 'no']],
      ['POST', '/api/computers', { name: 'Box 2' }, 'name', ['name', 1]],
      ['PATCH', `/api/computers/pc_1`, { name: 'Box 3' }, 'name', ['name', false]],
      ['POST', '/runner/hello', { host: 'h', os: 'Linux', cpu: 2, ram: '4 GB', docker: false, version: '1' }, 'os', ['cpu', 1.5], 'runner'],
      ['POST', '/runner/jobs/j_1/output', { lines: [] }, 'lines', ['lines', 'out'], 'runner'],
      ['POST', '/runner/jobs/j_1/done', { exitCode: 0 }, 'exitCode', ['exitCode', '0'], 'runner'],
    ];
    const before = dumpTables(cloud.db);
    for (const [method, path, fits, missing, [wrongField, wrongValue], as] of routes) {
      const token = as === 'runner' ? runnerKey : session.token;
      const without = (field: string) => Object.fromEntries(Object.entries(fits).filter(([name]) => name !== field));
      const cases: [string, unknown, string][] = [
        ['unknown field', { ...fits, surprise: 1 }, 'surprise'],
        ['wrong type', { ...fits, [wrongField]: wrongValue }, wrongField],
        ...(missing ? [['missing field', without(missing), missing] as [string, unknown, string]] : []),
        ['not an object', [fits], 'body'],
      ];
      for (const [what, body, field] of cases) {
        const answer = await call(cloud.url, method, path, { token, body });
        const label = `${method} ${path}: ${what}`;
        assert.deepEqual([answer.status, answer.body.error, answer.body.reason], [400, 'invalid_input', field], label);
        assert.deepEqual(Object.keys(answer.body).sort(), ['error', 'message', 'reason'], label);
        assert.match(answer.body.message, new RegExp(field), label);
      }
    }
    assert.equal(dumpTables(cloud.db), before);
  });

  test('a field deep in a body is named by its top-level field', async () => {
    const bot = session.boot.bots[0];
    const cases: [string, string, unknown, string][] = [
      ['PATCH', `/api/bots/${bot.id}`, { role: { de: 'Suche' } }, 'role'],
      ['PATCH', `/api/bots/${bot.id}`, { instructions: { de: 'a', en: 'b', fr: 'c' } }, 'instructions'],
      ['PATCH', `/api/bots/${bot.id}`, { alwaysAsk: ['git push', 'git push'] }, 'alwaysAsk'],
      ['POST', '/api/chats', { title: 'T', bots: [bot.id, 3] }, 'bots'],
    ];
    const before = dumpTables(cloud.db);
    for (const [method, path, body, field] of cases) {
      const answer = await call(cloud.url, method, path, { token: session.token, body });
      assert.deepEqual([answer.status, answer.body.error, answer.body.reason], [400, 'invalid_input', field], JSON.stringify(body));
    }
    assert.equal(dumpTables(cloud.db), before);
  });

  test('a body that is not JSON, or not sent as JSON, is refused before any schema', async () => {
    const cases: [string, Record<string, string>, number, string][] = [
      ['{', { 'content-type': 'application/json' }, 400, 'invalid_json'],
      ['', { 'content-type': 'application/json' }, 400, 'invalid_json'],
      ['{"text":"hi"}', { 'content-type': 'application/xml' }, 415, 'unsupported_media_type'],
    ];
    const group = session.boot.chats.find((chat: any) => chat.kind === 'group').id;
    const before = dumpTables(cloud.db);
    for (const [raw, headers, status, error] of cases) {
      const answer = await call(cloud.url, 'POST', `/api/chats/${group}/messages`, { token: session.token, raw, headers });
      assert.deepEqual([answer.status, answer.body.error], [status, error], raw);
    }
    assert.equal(dumpTables(cloud.db), before);
  });
});

describe('a fault of the server', () => {
  test('is a 500 that says nothing about its cause', async () => {
    cloud.db.exec('ALTER TABLE calls RENAME TO calls_away');
    try {
      const answer = await call(cloud.url, 'GET', '/api/calls/k_1', { token: session.token });
      assert.equal(answer.status, 500);
      assert.deepEqual(answer.body, { error: 'internal', message: 'Something went wrong on the server.' });
    } finally {
      cloud.db.exec('ALTER TABLE calls_away RENAME TO calls');
    }
  });
});
