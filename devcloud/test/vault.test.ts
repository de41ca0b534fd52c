import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { nameProblem } from '../src/api/vault.ts';
import { caller, joinAsMember, openEvents, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

describe('vault names', () => {
  const cases: [string, string | undefined][] = [
    ['GITHUB_TOKEN', undefined],
    ['A1', undefined],
    ['A', 'invalid_name'],
    ['1TOKEN', 'invalid_name'],
    ['github_token', 'invalid_name'],
    ['GIT-HUB', 'invalid_name'],
    [`A${'B'.repeat(63)}`, undefined],
    [`A${'B'.repeat(64)}`, 'invalid_name'],
    ['PATH', 'reserved_name'],
    ['LD_PRELOAD', 'reserved_name'],
    ['MARN_KEY', 'reserved_name'],
  ];
  for (const [name, problem] of cases) test(`${name.slice(0, 20)}: ${problem ?? 'fine'}`, () => assert.equal(nameProblem(name), problem));
});

let cloud: TestCloud;
let owner: Session;
let member: Session;
let live: Awaited<ReturnType<typeof openEvents>>;

before(async () => {
  // A runner that stops counts as offline soon, so nothing of it is left when the cloud closes.
  cloud = await startCloud({ pace: { runnerGraceMs: 200 } });
  owner = await signIn(cloud.url, 'olga@example.org');
  member = await joinAsMember(cloud.url, owner, 'bob@example.org');
  live = await openEvents(cloud.url, owner);
});
after(async () => {
  live.close();
  await cloud.close();
});

const as = (session: Session) => caller(cloud.url, session);
const SECRET = 'ghp_Vq93kLw0sZ7pXr2mN8dT';
const entry = (fields = {}) => ({ name: 'GITHUB_TOKEN', value: SECRET, note: ' GitHub, nur Lesen ', ask: true, botIds: [owner.boot.bots[0].id], ...fields });

describe('vault entries', () => {
  test('a value is stored encrypted and comes back in no answer, event or stored row', async () => {
    const created = await as(member)('POST', '/api/vault', entry());
    assert.equal(created.status, 200, JSON.stringify(created.body));
    assert.deepEqual([created.body.entry.name, created.body.entry.note, created.body.entry.createdBy], ['GITHUB_TOKEN', 'GitHub, nur Lesen', member.me]);
    await live.waitFor((e) => e.type === 'vault.changed');
    const replaced = await as(member)('PATCH', `/api/vault/${created.body.entry.id}`, { value: `${SECRET}-2`, ask: false });
    assert.equal(replaced.body.entry.ask, false);
    const answers = [created, replaced, await as(owner)('GET', '/api/vault'), await as(owner)('GET', '/api/bootstrap')].map((a) => JSON.stringify(a.body));
    const stored = JSON.stringify(cloud.db.prepare('SELECT * FROM vault_entries').all());
    for (const where of [...answers, JSON.stringify(live.events), stored]) assert.ok(!where.includes(SECRET.slice(4, 16)), 'the value is nowhere');
  });

  test('names are checked by the cloud; bad bodies name their field; nothing is stored', async () => {
    const cases: [unknown, number, string][] = [
      [entry(), 409, 'name_taken'],
      [entry({ name: 'gh token' }), 400, 'invalid_name'],
      [entry({ name: 'MARN_URL' }), 400, 'reserved_name'],
      [entry({ name: 'OTHER', value: 'abc' }), 400, 'invalid_input'],
      [entry({ name: 'OTHER', note: 'x'.repeat(201) }), 400, 'invalid_input'],
      [entry({ name: 'OTHER', botIds: ['b_nobody'] }), 400, 'invalid_input'],
      [{ name: 'OTHER', value: SECRET }, 400, 'invalid_input'],
    ];
    for (const [body, status, code] of cases) {
      const answer = await as(owner)('POST', '/api/vault', body);
      assert.deepEqual([answer.status, answer.body.error], [status, code], JSON.stringify(body).slice(0, 80));
    }
    assert.deepEqual(
      (await as(owner)('GET', '/api/vault')).body.entries.map((e: { name: string }) => e.name),
      ['GITHUB_TOKEN'],
    );
  });

  test("only the entry's owner or an admin changes or deletes it", async () => {
    const mine = (await as(owner)('POST', '/api/vault', entry({ name: 'OWNER_TOKEN' }))).body.entry;
    assert.equal((await as(member)('PATCH', `/api/vault/${mine.id}`, { note: 'mine now' })).status, 403);
    assert.equal((await as(member)('DELETE', `/api/vault/${mine.id}`)).status, 403);
    const theirs = (await as(owner)('GET', '/api/vault')).body.entries.find((e: { name: string }) => e.name === 'GITHUB_TOKEN');
    assert.equal((await as(owner)('PATCH', `/api/vault/${theirs.id}`, { note: 'checked' })).status, 200, 'an owner may');
    assert.equal((await as(owner)('DELETE', `/api/vault/${mine.id}`)).status, 204);
    assert.equal((await as(owner)('DELETE', `/api/vault/${mine.id}`)).status, 404);
  });

  test('a workspace holds at most 100 entries', async () => {
    const count = (await as(owner)('GET', '/api/vault')).body.entries.length;
    for (let i = count; i < 100; i++) assert.equal((await as(owner)('POST', '/api/vault', entry({ name: `TOKEN_${i}`, botIds: [] }))).status, 200);
    const over = await as(owner)('POST', '/api/vault', entry({ name: 'ONE_TOO_MANY' }));
    assert.deepEqual([over.status, over.body.error], [409, 'limit_reached']);
  });
});

describe('vault values in commands', () => {
  test('a command gets the value in its environment, and its output comes back blacked out everywhere', async () => {
    const value = 'ghp_RunnerSecret42xyz';
    const { computer, token } = (await as(owner)('POST', '/api/computers', { name: 'Tresor-PC' })).body;
    const nova = owner.boot.bots.find((b: { name: string }) => b.name === 'Nova');
    const chatId = owner.boot.chats.find((c: { kind: string; members: string[] }) => c.kind === 'bot' && c.members.includes(nova.id)).id;
    await as(owner)('PATCH', `/api/bots/${nova.id}`, { computerId: computer.id, askCommands: false });
    // The workspace is full from the test before: one entry makes room.
    const full = (await as(owner)('GET', '/api/vault')).body.entries;
    assert.equal((await as(owner)('DELETE', `/api/vault/${full.at(-1).id}`)).status, 204);
    assert.equal((await as(owner)('POST', '/api/vault', entry({ name: 'RUN_TOKEN', value, ask: false, botIds: [nova.id] }))).status, 200);

    const dataHome = mkdtempSync(path.join(tmpdir(), 'marn-vault-runner-'));
    const runner = spawn(process.execPath, [fileURLToPath(new URL('../../resources/runner/runner.mjs', import.meta.url))], {
      env: { PATH: process.env.PATH!, XDG_DATA_HOME: dataHome, MARN_URL: cloud.url, MARN_RUNNER_TOKEN: token },
      stdio: 'ignore',
    });
    try {
      const from = live.events.length;
      await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computer.id && e.computer.status === 'online', from);
      await as(owner)('POST', `/api/chats/${chatId}/messages`, { text: `$ echo "token=$RUN_TOKEN"; echo \${RUN_TOKEN} >&2; echo \${#RUN_TOKEN}` });
      const note = await live.waitFor((e) => e.type === 'message.created' && e.message.kind === 'note' && e.message.chatId === chatId, from, 15_000);
      const output = live.events.slice(from).filter((e) => e.type === 'computer.output' && e.computerId === computer.id);
      // Standard output and errors arrive in either order.
      assert.deepEqual(
        output
          .filter((e) => e.stream !== 'cmd')
          .map((e) => e.data)
          .sort(),
        [String(value.length), '[TRESOR:RUN_TOKEN]', 'token=[TRESOR:RUN_TOKEN]'].sort(),
      );
      assert.ok(note.message.detail.includes('[TRESOR:RUN_TOKEN]'));
      const stored = JSON.stringify(cloud.db.prepare('SELECT body FROM messages').all());
      for (const where of [JSON.stringify(live.events), stored]) assert.ok(!where.includes(value), 'the value is in no event and no stored message');
      const used = (await as(owner)('GET', '/api/vault')).body.entries.find((e: { name: string }) => e.name === 'RUN_TOKEN');
      assert.equal(used.lastUsedBy, nova.id);
    } finally {
      const from = live.events.length;
      runner.kill('SIGTERM');
      await new Promise((resolve) => runner.once('exit', resolve));
      await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computer.id && e.computer.status === 'offline', from);
      rmSync(dataHome, { recursive: true });
    }
  });
});
