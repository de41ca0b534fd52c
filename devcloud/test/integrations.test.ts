import assert from 'node:assert/strict';
import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { after, before, describe, test } from 'node:test';
import { hubFromEnv } from '../src/domain/hub-relay.ts';
import { setHub } from '../src/demo/hub.ts';
import { caller, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

let cloud: TestCloud;
let ada: Session;
let ben: Session;

before(async () => {
  cloud = await startCloud();
  ada = await signIn(cloud.url, 'ada@example.org');
  ben = await signIn(cloud.url, 'ben@example.org');
});
after(() => cloud.close());

const as = (session: Session) => caller(cloud.url, session);

describe('integrations through the hub', () => {
  test('each person sees their own integrations, with actions and permissions', async () => {
    const list = await as(ada)('GET', '/api/integrations');
    assert.equal(list.status, 200);
    assert.equal(list.body.write, true);
    assert.deepEqual(
      list.body.integrations.map((i: { name: string; isActive: boolean }) => [i.name, i.isActive]),
      [
        ['Kalender', true],
        ['Vertrieb', true],
        ['Helpdesk', false],
      ],
    );
    const [calendar, crm, helpdesk] = list.body.integrations;
    assert.equal((await as(ben)('GET', `/api/integrations/${calendar.id}/actions`)).status, 404, "another person's integration");

    const actions = (await as(ada)('GET', `/api/integrations/${crm.id}/actions`)).body;
    assert.equal(actions.actions.length, 12);
    const permissions = (await as(ada)('GET', `/api/integrations/${crm.id}/permissions`)).body.permissions;
    assert.deepEqual([permissions.preset, permissions.allowed, permissions.total], ['custom', 3, 12]);
    assert.deepEqual((await as(ada)('GET', `/api/integrations/${helpdesk.id}/permissions`)).body, { permissions: null });
    assert.deepEqual((await as(ada)('GET', `/api/integrations/${helpdesk.id}/actions`)).body, { actions: [], unavailable: true });

    const set = await as(ada)('PUT', `/api/integrations/${crm.id}/permissions`, { preset: 'read' });
    assert.deepEqual([set.body.permissions.preset, set.body.permissions.allowed], ['read', 6]);
    const after = (await as(ada)('GET', `/api/integrations/${crm.id}/actions`)).body.actions;
    assert.ok(after.every((a: { access: string; permitted: boolean }) => a.permitted === (a.access === 'read')));
    assert.equal((await as(ada)('PUT', `/api/integrations/${crm.id}/permissions`, { preset: 'everything' })).body.reason, 'preset');

    assert.deepEqual((await as(ada)('POST', `/api/integrations/${calendar.id}/test`)).body, { ok: true, message: '' });
    assert.equal((await as(ada)('POST', `/api/integrations/${helpdesk.id}/test`)).body.ok, false);
    assert.equal((await as(ada)('DELETE', `/api/integrations/${helpdesk.id}`)).status, 204);
    assert.equal((await as(ada)('GET', '/api/integrations')).body.integrations.length, 2);
  });

  test('the hub fails on demand with its codes, and a read-only connection changes nothing', async () => {
    const [calendar] = (await as(ada)('GET', '/api/integrations')).body.integrations;
    for (const [fault, status] of [
      ['hub_unreachable', 502],
      ['hub_outdated', 501],
      ['hub_unauthorized', 401],
    ] as const) {
      setHub(cloud.app.cloud, { fault });
      const answer = await as(ada)('GET', `/api/integrations/${calendar.id}/actions`);
      assert.deepEqual([answer.status, answer.body.error], [status, fault]);
    }
    setHub(cloud.app.cloud, { fault: null, write: false });
    assert.equal((await as(ada)('GET', '/api/integrations')).body.write, false);
    assert.equal((await as(ada)('GET', '/api/bootstrap')).body.hubWrite, false, 'the start tells the pages too');
    assert.equal((await as(ada)('DELETE', `/api/integrations/${calendar.id}`)).status, 403);
    assert.equal((await as(ada)('PUT', `/api/integrations/${calendar.id}/permissions`, { preset: 'read' })).status, 403);
    setHub(cloud.app.cloud, { write: true });
    assert.equal((await as(ada)('GET', '/api/bootstrap')).body.hubWrite, true);
    assert.equal((await as(ada)('GET', `/api/integrations/${calendar.id}/permissions`)).body.permissions.preset, 'read_write');
  });
});

describe('integrations relayed to a hub over HTTP', () => {
  const SECRET = 'hub-secret-for-tests';
  /** What the stand-in hub answers next, by path; every request is kept. */
  let answer: (path: string) => { status: number; body?: unknown; delayMs?: number };
  const requests: { method: string; path: string; headers: IncomingHttpHeaders; body: string }[] = [];
  let hub: Server;
  let relayed: TestCloud;
  let person: Session;

  before(async () => {
    hub = createServer((req, res) => {
      let body = '';
      req.on('data', (chunk) => (body += chunk));
      req.on('end', () => {
        requests.push({ method: req.method ?? '', path: req.url ?? '', headers: req.headers, body });
        const next = answer(req.url ?? '');
        setTimeout(() => {
          res.writeHead(next.status, { 'content-type': 'application/json' });
          res.end(next.body === undefined ? '' : typeof next.body === 'string' ? next.body : JSON.stringify(next.body));
        }, next.delayMs ?? 0);
      });
    });
    await new Promise<void>((resolve) => hub.listen(0, '127.0.0.1', resolve));
    const { port } = hub.address() as AddressInfo;
    relayed = await startCloud({ hub: { url: `http://127.0.0.1:${port}`, secret: SECRET, timeoutMs: 500 } });
    person = await signIn(relayed.url, 'cleo@example.org');
  });
  after(async () => {
    await relayed.close();
    hub.closeAllConnections();
    await new Promise((resolve) => hub.close(resolve));
  });

  const calendar = { id: 'cal_1', name: 'Kalender', typeName: 'Google Calendar', isActive: true };

  test("the hub's answers reach the page, with the cloud's secret and never the person's session", async () => {
    assert.equal((await caller(relayed.url, person)('GET', '/api/bootstrap')).body.hubWrite, true, 'until the hub says otherwise');
    answer = (path) =>
      path === '/integrations'
        ? { status: 200, body: { integrations: [calendar], write: false } }
        : { status: 200, body: { permissions: { preset: 'read', presets: {}, invalid: false, allowed: 1, total: 2 } } };
    const from = requests.length;
    const list = await caller(relayed.url, person)('GET', '/api/integrations');
    assert.deepEqual(list.body, { integrations: [calendar], write: false });
    assert.equal((await caller(relayed.url, person)('GET', '/api/bootstrap')).body.hubWrite, false, 'what the hub said last');
    const set = await caller(relayed.url, person)('PUT', '/api/integrations/cal_1/permissions', { preset: 'read' });
    assert.equal(set.status, 200, JSON.stringify(set.body));
    const [listed, changed] = requests.slice(from);
    assert.deepEqual(
      [listed.method, listed.path, changed.method, changed.path, changed.body],
      ['GET', '/integrations', 'PUT', '/integrations/cal_1/permissions', '{"preset":"read"}'],
    );
    for (const { headers } of [listed, changed]) {
      assert.deepEqual([headers.authorization, headers['x-marn-person']], [`Bearer ${SECRET}`, person.me]);
      assert.ok(!JSON.stringify(headers).includes(person.token), 'the session token stays in the cloud');
    }
  });

  test('hub failures become the codes the page knows', async () => {
    const cases: [string, { status: number; body?: unknown; delayMs?: number }, number, string][] = [
      ['down', { status: 503, body: 'Service Unavailable' }, 502, 'hub_unreachable'],
      ['too slow', { status: 200, body: { integrations: [], write: true }, delayMs: 1500 }, 502, 'hub_unreachable'],
      ['secret refused', { status: 401, body: { error: 'unauthorized' } }, 401, 'hub_unauthorized'],
      ['route unknown', { status: 404, body: 'Not Found' }, 501, 'hub_outdated'],
      ['not implemented', { status: 501 }, 501, 'hub_outdated'],
      ['answer of another shape', { status: 200, body: { items: [] } }, 501, 'hub_outdated'],
      ['read-only connection', { status: 403, body: { error: 'forbidden' } }, 403, 'forbidden'],
      ['unknown integration', { status: 404, body: { error: 'not_found' } }, 404, 'not_found'],
      ['a refusal of its own', { status: 409, body: { error: 'preset_disabled' } }, 409, 'preset_disabled'],
      ['a refusal this cloud does not know', { status: 400, body: { error: 'quota_gone' } }, 409, 'hub_refused'],
    ];
    for (const [what, hubAnswer, status, code] of cases) {
      answer = () => hubAnswer;
      const got = await caller(relayed.url, person)('GET', '/api/integrations/cal_1/actions');
      assert.deepEqual([got.status, got.body.error], [status, code], what);
    }
  });

  test('an unreachable hub address gives hub_unreachable', async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, '127.0.0.1', resolve));
    const { port } = closed.address() as AddressInfo;
    await new Promise((resolve) => closed.close(resolve));
    const nowhere = await startCloud({ hub: { url: `http://127.0.0.1:${port}`, secret: SECRET } });
    try {
      const someone = await signIn(nowhere.url, 'dora@example.org');
      const got = await caller(nowhere.url, someone)('DELETE', '/api/integrations/cal_1');
      assert.deepEqual([got.status, got.body.error], [502, 'hub_unreachable']);
    } finally {
      await nowhere.close();
    }
  });
});

describe('hub settings', () => {
  const cases: [Record<string, string>, string | undefined][] = [
    [{}, undefined],
    [{ MARN_HUB_URL: 'https://hub.example.org/', MARN_HUB_SECRET: 's' }, 'https://hub.example.org'],
    [{ MARN_HUB_URL: 'https://hub.example.org' }, 'MARN_HUB_SECRET'],
    [{ MARN_HUB_URL: 'ftp://hub.example.org', MARN_HUB_SECRET: 's' }, 'http or https'],
    [{ MARN_HUB_URL: 'https://me:pw@hub.example.org', MARN_HUB_SECRET: 's' }, 'user name'],
  ];
  for (const [env, expected] of cases)
    test(`${JSON.stringify(env)}: ${expected ?? 'the demo hub'}`, () => {
      if (expected?.startsWith('https://')) assert.equal(hubFromEnv(env)?.url, expected);
      else if (expected) assert.throws(() => hubFromEnv(env), new RegExp(expected));
      else assert.equal(hubFromEnv(env), undefined);
    });
});
