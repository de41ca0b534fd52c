import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { call, openEvents, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

let cloud: TestCloud;
let ada: Session;
let bob: Session;
let live: Awaited<ReturnType<typeof openEvents>>;
before(async () => {
  cloud = await startCloud();
  ada = await signIn(cloud.url, 'ada.lovelace@example.org');
  bob = await signIn(cloud.url, 'bob@example.org');
  // Bob joins Ada's workspace as a plain member.
  cloud.db.prepare("INSERT INTO memberships (workspace_id, person_id, role, joined_at) VALUES (?, ?, 'member', 0)").run(ada.workspace, bob.me);
  live = await openEvents(cloud.url, ada);
});
after(async () => {
  live.close();
  await cloud.close();
});

const as = (session: Session) => (method: string, path: string, body?: unknown) =>
  call(cloud.url, method, path, { token: session.token, workspace: ada.workspace, body });

describe('computers', () => {
  test('creating, renaming and removing are announced to the workspace; its bots lose the computer', async () => {
    const api = as(ada);
    const from = live.events.length;
    const created = await api('POST', '/api/computers', { name: 'Büro-PC' });
    assert.equal(created.status, 200);
    const id = created.body.computer.id;
    await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === id, from);

    const renamed = await api('PATCH', `/api/computers/${id}`, { name: ' Laptop ' });
    assert.deepEqual([renamed.status, renamed.body.computer.name], [200, 'Laptop']);
    await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === id && e.computer.name === 'Laptop', from);

    const nova = ada.boot.bots.find((bot: any) => bot.name === 'Nova');
    await api('PATCH', `/api/bots/${nova.id}`, { computerId: id });
    const removeFrom = live.events.length;
    assert.equal((await api('DELETE', `/api/computers/${id}`)).status, 204);
    await live.waitFor((e) => e.type === 'computer.deleted' && e.id === id, removeFrom);
    await live.waitFor((e) => e.type === 'bot.updated' && e.bot.id === nova.id && e.bot.computerId === '', removeFrom);
    assert.equal((await api('DELETE', `/api/computers/${id}`)).status, 404);
  });

  test('only the creator or an admin manages a computer; other workspaces do not see it', async () => {
    const { id } = (await as(ada)('POST', '/api/computers', { name: 'Adas PC' })).body.computer;
    const bobs = (await as(bob)('POST', '/api/computers', { name: 'Bobs PC' })).body.computer.id;
    const cases: [string, Session, string, string, unknown, number, string][] = [
      ['a member renames another person’s computer', bob, 'PATCH', `/api/computers/${id}`, { name: 'Meins' }, 403, 'forbidden'],
      ['a member asks for a new key of it', bob, 'POST', `/api/computers/${id}/token`, undefined, 403, 'forbidden'],
      ['a member removes it', bob, 'DELETE', `/api/computers/${id}`, undefined, 403, 'forbidden'],
      ['a member renames their own', bob, 'PATCH', `/api/computers/${bobs}`, { name: 'Bobs Laptop' }, 200, ''],
      ['the owner renames the member’s', ada, 'PATCH', `/api/computers/${bobs}`, { name: 'Bobs Rechner' }, 200, ''],
      ['an unknown computer', ada, 'PATCH', '/api/computers/pc_nothing', { name: 'x' }, 404, 'not_found'],
    ];
    for (const [name, session, method, path, body, status, error] of cases) {
      const answer = await as(session)(method, path, body);
      assert.equal(answer.status, status, name);
      if (error) assert.equal(answer.body.error, error, name);
    }
    const foreign = await call(cloud.url, 'DELETE', `/api/computers/${id}`, { token: bob.token, workspace: bob.workspace });
    assert.equal(foreign.status, 404, 'a computer of another workspace is not found');
  });

  test('bad names are refused with invalid_input and change nothing', async () => {
    const api = as(ada);
    const { id } = (await api('POST', '/api/computers', { name: 'Fest' })).body.computer;
    for (const body of [{ name: '' }, { name: '   ' }, { name: 'x'.repeat(41) }, { name: 7 }, {}, { name: 'ok', extra: 1 }]) {
      for (const [method, path] of [
        ['POST', '/api/computers'],
        ['PATCH', `/api/computers/${id}`],
      ]) {
        const answer = await api(method, path, body);
        assert.deepEqual([answer.status, answer.body.error], [400, 'invalid_input'], `${method} ${JSON.stringify(body)}`);
      }
    }
    const boot = (await api('GET', '/api/bootstrap')).body;
    assert.equal(boot.computers.find((c: any) => c.id === id).name, 'Fest');
  });

  test('a new key answers the commands for the same computer, naming the runner script', async () => {
    const api = as(ada);
    const { computer } = (await api('POST', '/api/computers', { name: 'Neu' })).body;
    const renewed = await api('POST', `/api/computers/${computer.id}/token`);
    assert.equal(renewed.status, 200);
    const { token, commands } = renewed.body;
    assert.deepEqual(Object.keys(commands).sort(), ['build', 'docker', 'node', 'server', 'serverReachable', 'url']);
    assert.equal(commands.serverReachable, false);
    assert.equal(commands.url, cloud.url);
    assert.ok(commands.node.includes('node runner/runner.mjs') && commands.node.includes(token));
    assert.ok(commands.docker.includes(`marn-runner-${computer.id}`));
  });
});
