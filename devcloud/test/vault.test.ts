import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import { rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { vaultNameProblem as nameProblem } from '../../contract/index.ts';
import { APPROVAL_TTL_MS } from '../src/demo/bots.ts';
import { caller, joinAsMember, openEvents, runnerDataHome, shiftingClock, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';
import { runnerNode, runnerScript } from './runner-script.ts';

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
const clock = shiftingClock();

before(async () => {
  // A runner that stops counts as offline soon, so nothing of it is left when the cloud closes;
  // a busy machine's pause between two of its calls does not.
  cloud = await startCloud({ clock, pace: { runnerGraceMs: 1500 } });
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

  test('the list is sorted by name the way the page sorts it, locale-aware', async () => {
    const names = ['AB', 'A_B', 'A1', 'A_A', 'AZ_9'];
    for (const name of names) assert.equal((await as(owner)('POST', '/api/vault', entry({ name, botIds: [] }))).status, 200, name);
    const expected = [...names, 'GITHUB_TOKEN'].sort((a, b) => a.localeCompare(b));
    assert.notDeepEqual(expected, [...expected].sort(), 'the names sort otherwise byte by byte');
    const listed = (await as(member)('GET', '/api/vault')).body.entries.map((e: { name: string }) => e.name);
    const booted = (await as(member)('GET', '/api/bootstrap')).body.vault.map((e: { name: string }) => e.name);
    assert.deepEqual([listed, booted], [expected, expected]);
  });

  test('a workspace holds at most 100 entries', async () => {
    const count = (await as(owner)('GET', '/api/vault')).body.entries.length;
    for (let i = count; i < 100; i++) assert.equal((await as(owner)('POST', '/api/vault', entry({ name: `TOKEN_${i}`, botIds: [] }))).status, 200);
    const over = await as(owner)('POST', '/api/vault', entry({ name: 'ONE_TOO_MANY' }));
    assert.deepEqual([over.status, over.body.error], [409, 'limit_reached']);
  });
});

describe('vault values in commands', () => {
  const value = 'ghp_RunnerSecret42xyz';
  const asked = 'ghp_AskFirstSecret77abc';
  let computerId: string;
  let nova: { id: string; name: string };
  let directChat: string;
  let groupChat: string;
  let runner: ChildProcess;
  let dataHome: string;

  before(async () => {
    const { computer, token } = (await as(owner)('POST', '/api/computers', { name: 'Tresor-PC' })).body;
    computerId = computer.id;
    nova = owner.boot.bots.find((b: { name: string }) => b.name === 'Nova');
    directChat = owner.boot.chats.find((c: { kind: string; members: string[] }) => c.kind === 'bot' && c.members.includes(nova.id)).id;
    groupChat = owner.boot.chats.find((c: { kind: string; members: string[] }) => c.kind === 'group' && c.members.includes(nova.id)).id;
    await as(owner)('PATCH', `/api/bots/${nova.id}`, { computerId, askCommands: false });
    // The workspace is full from the tests before: two entries make room.
    const full = (await as(owner)('GET', '/api/vault')).body.entries;
    for (const old of full.slice(-2)) assert.equal((await as(owner)('DELETE', `/api/vault/${old.id}`)).status, 204);
    assert.equal((await as(owner)('POST', '/api/vault', entry({ name: 'RUN_TOKEN', value, ask: false, botIds: [nova.id] }))).status, 200);
    assert.equal((await as(member)('POST', '/api/vault', entry({ name: 'ASK_TOKEN', value: asked, ask: true, botIds: [nova.id] }))).status, 200);

    dataHome = runnerDataHome('vault-runner');
    const from = live.events.length;
    runner = spawn(runnerNode, [await runnerScript()], {
      env: { PATH: process.env.PATH!, XDG_DATA_HOME: dataHome, MARN_URL: cloud.url, MARN_RUNNER_TOKEN: token },
      stdio: 'ignore',
    });
    await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computerId && e.computer.status === 'online', from);
  });
  after(async () => {
    const from = live.events.length;
    runner.kill('SIGTERM');
    await new Promise((resolve) => runner.once('exit', resolve));
    await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computerId && e.computer.status === 'offline', from);
    rmSync(dataHome, { recursive: true });
  });

  /** The output lines of this computer's commands since `from`, without the commands themselves, sorted. */
  const outputSince = (from: number) =>
    live.events
      .slice(from)
      .filter((e) => e.type === 'computer.output' && e.computerId === computerId && e.stream !== 'cmd')
      .map((e) => e.data)
      .sort();
  const noteIn = (chatId: string, from: number) =>
    live.waitFor((e) => e.type === 'message.created' && e.message.kind === 'note' && e.message.chatId === chatId, from, 15_000);
  const approvalIn = (chatId: string, from: number) =>
    live.waitFor((e) => e.type === 'message.created' && e.message.kind === 'approval' && e.message.chatId === chatId, from);
  const botSays = (chatId: string, from: number, words: string) =>
    live.waitFor((e) => e.type === 'message.done' && e.text.includes(words), from).then(() => chatId);
  const commandIn = (chatId: string, command: string) =>
    as(owner)('POST', `/api/chats/${chatId}/messages`, { text: chatId === groupChat ? `@Nova\n$ ${command}` : `$ ${command}` });

  test('a command gets the value in its environment, and its output comes back blacked out everywhere', async () => {
    const from = live.events.length;
    await commandIn(directChat, `echo "token=$RUN_TOKEN"; echo \${RUN_TOKEN} >&2; echo \${#RUN_TOKEN}`);
    const note = await noteIn(directChat, from);
    // Standard output and errors arrive in either order.
    assert.deepEqual(outputSince(from), [String(value.length), '[TRESOR:RUN_TOKEN]', 'token=[TRESOR:RUN_TOKEN]'].sort());
    assert.ok(note.message.detail.includes('[TRESOR:RUN_TOKEN]'));
    const stored = JSON.stringify(cloud.db.prepare('SELECT body FROM messages').all());
    for (const where of [JSON.stringify(live.events), stored]) assert.ok(!where.includes(value), 'the value is in no event and no stored message');
    const used = (await as(owner)('GET', '/api/vault')).body.entries.find((e: { name: string }) => e.name === 'RUN_TOKEN');
    assert.equal(used.lastUsedBy, nova.id);
  });

  test('an entry that asks first is given to one command once its owner approves, and only to that one', async () => {
    const from = live.events.length;
    const command = `echo "ask=\${#ASK_TOKEN} $ASK_TOKEN"`;
    await commandIn(groupChat, command);
    const { message } = await approvalIn(groupChat, from);
    assert.deepEqual([message.action, message.decider, message.preview], ['command', member.me, command]);
    assert.deepEqual(outputSince(from), [], 'nothing runs while the owner has not decided');
    const byOther = await as(owner)('POST', `/api/approvals/${message.approvalId}`, { decision: 'approve' });
    assert.deepEqual([byOther.status, byOther.body.error], [403, 'forbidden'], "only the entry's owner decides");
    assert.equal((await as(member)('POST', `/api/approvals/${message.approvalId}`, { decision: 'approve' })).status, 204);
    await noteIn(groupChat, from);
    assert.deepEqual(outputSince(from), [`ask=${asked.length} [TRESOR:ASK_TOKEN]`]);
    assert.ok(!JSON.stringify(live.events).includes(asked), 'the value is in no event');

    const again = live.events.length;
    await commandIn(groupChat, `echo "again=\${#ASK_TOKEN}"`);
    const next = await approvalIn(groupChat, again);
    assert.equal(next.message.state, 'pending', 'the next command asks again');
    assert.equal((await as(member)('POST', `/api/approvals/${next.message.approvalId}`, { decision: 'decline' })).status, 204);
    await botSays(groupChat, again, 'Ohne ASK_TOKEN');
  });

  test('a declined, expired or unaskable entry leaves the command unrun', async () => {
    const declined = live.events.length;
    await commandIn(groupChat, 'echo declined $ASK_TOKEN');
    const decline = await approvalIn(groupChat, declined);
    await as(member)('POST', `/api/approvals/${decline.message.approvalId}`, { decision: 'decline' });
    await botSays(groupChat, declined, 'Ohne ASK_TOKEN');

    const expired = live.events.length;
    await commandIn(groupChat, 'echo expired $ASK_TOKEN');
    const late = await approvalIn(groupChat, expired);
    clock.advance(APPROVAL_TTL_MS + 1000);
    const answer = await as(member)('POST', `/api/approvals/${late.message.approvalId}`, { decision: 'approve' });
    assert.deepEqual([answer.status, answer.body.error], [409, 'expired']);

    // The entry's owner cannot see the other person's own chat with the bot, so nobody may allow it there.
    const unseen = live.events.length;
    await commandIn(directChat, 'echo unseen $ASK_TOKEN');
    await botSays(directChat, unseen, 'ASK_TOKEN gibt nur die Person frei');
    assert.equal(live.events.slice(unseen).filter((e) => e.type === 'message.created' && e.message.kind === 'approval').length, 0);

    // A command that does run afterwards shows that none of the three reached the computer.
    const check = live.events.length;
    await commandIn(directChat, 'echo done');
    await noteIn(directChat, check);
    assert.deepEqual(outputSince(declined), ['done']);
    const jobs = cloud.db.prepare("SELECT command FROM jobs WHERE command LIKE '%ASK_TOKEN%'").pluck().all();
    assert.deepEqual(jobs, [`echo "ask=\${#ASK_TOKEN} $ASK_TOKEN"`]);
  });
});
