import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setHub } from '../src/api/integrations.ts';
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
    assert.equal((await as(ada)('DELETE', `/api/integrations/${calendar.id}`)).status, 403);
    assert.equal((await as(ada)('PUT', `/api/integrations/${calendar.id}/permissions`, { preset: 'read' })).status, 403);
    setHub(cloud.app.cloud, { write: true });
    assert.equal((await as(ada)('GET', `/api/integrations/${calendar.id}/permissions`)).body.permissions.preset, 'read_write');
  });
});
