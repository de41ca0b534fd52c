import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import { rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { call, openEvents, runnerDataHome, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';
import { runnerNode, runnerScript } from './runner-script.ts';

const RUNNER = await runnerScript();

let cloud: TestCloud;
let ada: Session;
let bob: Session;
let live: Awaited<ReturnType<typeof openEvents>>;
before(async () => {
  cloud = await startCloud({ pace: { runnerGraceMs: 200 } });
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

describe('the remote browser', () => {
  let computerId: string;
  let runner: ChildProcess;
  const dataHome = runnerDataHome('runner-home');
  before(async () => {
    const created = (await as(ada)('POST', '/api/computers', { name: 'Mit Browser' })).body;
    computerId = created.computer.id;
    runner = spawn(runnerNode, [RUNNER], {
      env: { PATH: process.env.PATH!, HOME: dataHome, XDG_DATA_HOME: dataHome, MARN_URL: cloud.url, MARN_RUNNER_TOKEN: created.token },
      stdio: 'ignore',
    });
    for (let i = 0; i < 200; i++) {
      if ((await as(ada)('GET', `/api/computers/${computerId}/browser`)).body.available) return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error('the runner reported no browser');
  });
  after(async () => {
    const exited = new Promise((resolve) => runner.once('exit', resolve));
    runner.kill('SIGTERM');
    await exited;
    // The cloud marks the computer offline after its grace time; that ends before the cloud closes.
    await new Promise((resolve) => setTimeout(resolve, 400));
    rmSync(dataHome, { recursive: true, force: true });
  });

  const browserCall = (session: Session, what: string, body?: unknown) =>
    as(session)(what === '' ? 'GET' : 'POST', `/api/computers/${computerId}/browser${what}`, body);
  const frameTitled = (title: string, from: number) =>
    live.waitFor((e) => e.type === 'browser.frame' && e.computerId === computerId && e.frame?.title === title, from, 20_000);

  test('only the creator or an admin steers, one holder at a time; acting needs the hold', async () => {
    const state = (await browserCall(bob, '')).body;
    assert.deepEqual([state.maySteer, state.control, state.available], [false, null, true]);
    assert.equal((await browserCall(bob, '/control', { take: true })).status, 403);
    const notHeld = await browserCall(ada, '/act', { action: 'back' });
    assert.deepEqual([notHeld.status, notHeld.body.error], [409, 'not_in_control']);

    // The owner is an admin too: make Bob an admin so that two may steer.
    cloud.db.prepare("UPDATE memberships SET role = 'admin' WHERE person_id = ?").run(bob.me);
    const from = live.events.length;
    const taken = await browserCall(ada, '/control', { take: true });
    assert.deepEqual([taken.status, taken.body.control.accountId], [200, ada.me]);
    await live.waitFor((e) => e.type === 'browser.control' && e.control?.accountId === ada.me, from);
    const second = await browserCall(bob, '/control', { take: true });
    assert.deepEqual([second.status, second.body.error], [409, 'in_control']);
    assert.equal((await browserCall(bob, '/act', { action: 'back' })).body.error, 'not_in_control');
    // Handing back what one does not hold changes nothing.
    assert.equal((await browserCall(bob, '/control', { take: false })).body.control.accountId, ada.me);
    const back = await browserCall(ada, '/control', { take: false });
    assert.equal(back.body.control, null);
    cloud.db.prepare("UPDATE memberships SET role = 'member' WHERE person_id = ?").run(bob.me);
  });

  test('bad actions are refused with invalid_input, never reaching the browser', async () => {
    await browserCall(ada, '/control', { take: true });
    const bad = [
      { action: 'download', url: 'https://example.org' },
      { action: 'click', x: 1280, y: 10 },
      { action: 'click', x: 10, y: -1 },
      { action: 'click', x: 1.5, y: 10 },
      { action: 'scroll', dy: 300 },
      { action: 'key', key: 'Escape' },
      { action: 'type', text: 'x'.repeat(1001) },
      { action: 'type', text: '' },
      { action: 'open', url: 'file:///etc/passwd' },
      { action: 'open', url: 'data:text/html,<b>x</b>' },
      { action: 'open', url: 'javascript:alert(1)' },
      { action: 'open', url: 'chrome://settings' },
      { action: 'open', url: 'view-source:http://127.0.0.1/' },
      { action: 'open', url: ' https://example.org' },
      { action: 'back', extra: 1 },
      'back',
    ];
    for (const body of bad) {
      const answer = await browserCall(ada, '/act', body);
      assert.deepEqual([answer.status, answer.body.error], [400, 'invalid_input'], JSON.stringify(body));
    }
    await browserCall(ada, '/control', { take: false });
  });

  test('a person opens the test page, types into its field and clicks its button; every step sends a new picture', async () => {
    await browserCall(ada, '/control', { take: true });
    let from = live.events.length;
    const opened = await browserCall(ada, '/act', { action: 'open', url: `${cloud.url}/demo/browser-test` });
    assert.equal(opened.status, 200);
    const first = await frameTitled('Test page', from);
    assert.deepEqual(first.frame.by, { kind: 'person', id: ada.me });
    assert.equal(first.frame.url, `${cloud.url}/demo/browser-test`);
    const picture = await fetch(`${cloud.url}/api/computers/${computerId}/browser/frame`, {
      headers: { authorization: `Bearer ${bob.token}`, 'x-marn-workspace': ada.workspace },
    });
    assert.equal(picture.headers.get('content-type'), 'image/jpeg');
    const bytes = Buffer.from(await picture.arrayBuffer());
    assert.deepEqual([bytes[0], bytes[1]], [0xff, 0xd8]);

    from = live.events.length;
    await browserCall(ada, '/act', { action: 'click', x: 300, y: 80 });
    await browserCall(ada, '/act', { action: 'type', text: 'hallo welt' });
    await browserCall(ada, '/act', { action: 'click', x: 250, y: 250 });
    const sent = await frameTitled('Sent: hallo welt', from);
    assert.ok(sent.frame.at > first.frame.at);
    await browserCall(ada, '/control', { take: false });
  });

  test('a demo bot opens an address it is asked to browse', async () => {
    const api = as(ada);
    const kim = ada.boot.bots.find((bot: any) => bot.name === 'Kim');
    const chatId = ada.boot.chats.find((chat: any) => chat.kind === 'bot' && chat.members.includes(kim.id)).id;
    await api('PATCH', `/api/bots/${kim.id}`, { computerId });
    const from = live.events.length;
    await api('POST', `/api/chats/${chatId}/messages`, { text: `Please browse ${cloud.url}/demo/browser-test?bot` });
    const frame = await live.waitFor((e) => e.type === 'browser.frame' && e.frame?.url.endsWith('?bot'), from, 20_000);
    assert.deepEqual(frame.frame.by, { kind: 'bot', id: kim.id });
  });
});
