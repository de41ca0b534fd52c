import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { INVITE_TTL_MS, mayManage } from '../src/api/team.ts';
import { caller, shiftingClock, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

const clock = shiftingClock();
let cloud: TestCloud;
let owner: Session;

before(async () => {
  cloud = await startCloud({ clock });
  owner = await signIn(cloud.url, 'olga@example.org');
});
after(() => cloud.close());

const as = (session: Pick<Session, 'token' | 'workspace'>) => caller(cloud.url, session);

/** A new person who joins the owner's workspace by a fresh invite with `role`. */
async function joined(email: string, role: 'admin' | 'member' = 'member'): Promise<Session> {
  const person = await signIn(cloud.url, email);
  const { code } = (await as(owner)('POST', '/api/invites', { role })).body;
  const join = await as(person)('POST', '/api/invites/join', { code: `  ${code.toLowerCase()} ` });
  assert.equal(join.status, 200, JSON.stringify(join.body));
  return { ...person, workspace: join.body.workspace.id };
}

describe('who may manage whom', () => {
  const cases: [string, 'owner' | 'admin' | 'member', 'owner' | 'admin' | 'member', boolean][] = [
    ['the owner, an admin', 'owner', 'admin', true],
    ['the owner, a member', 'owner', 'member', true],
    ['an admin, a member', 'admin', 'member', true],
    ['an admin, another admin', 'admin', 'admin', false],
    ['an admin, the owner', 'admin', 'owner', false],
    ['a member, a member', 'member', 'member', false],
    ['a member, an admin', 'member', 'admin', false],
  ];
  for (const [what, actor, target, allowed] of cases) {
    test(what, () => assert.equal(mayManage({ id: 'a', role: actor }, { id: 'b', role: target }), allowed));
  }
  test('nobody themselves', () => assert.equal(mayManage({ id: 'a', role: 'owner' }, { id: 'a', role: 'owner' }), false));
});

describe('invites', () => {
  test('a code is shown once, listed only by its hint to owners and admins, and works once', async () => {
    const created = await as(owner)('POST', '/api/invites', { role: 'member' });
    assert.equal(created.status, 200);
    const { code } = created.body;
    assert.match(code, /^MARN-[A-Z2-9]{4}-[A-Z2-9]{4}-[A-Z2-9]{4}$/);
    const boot = (await as(owner)('GET', '/api/bootstrap')).body;
    const invite = boot.invites.find((i: { hint: string }) => i.hint.startsWith(code.slice(0, 9)));
    assert.ok(invite, 'listed');
    assert.equal(invite.role, 'member');
    assert.equal(invite.invitedBy, owner.me);
    assert.ok(!JSON.stringify(boot).includes(code), 'the code itself is in no answer after the first');

    const ben = await signIn(cloud.url, 'ben@example.org');
    const join = await as(ben)('POST', '/api/invites/join', { code });
    assert.equal(join.body.workspace.id, owner.workspace);
    const inside = (await as({ ...ben, workspace: owner.workspace })('GET', '/api/bootstrap')).body;
    assert.equal(inside.role, 'member');
    assert.deepEqual(inside.invites, [], 'members see no invites');
    assert.ok(!(await as(owner)('GET', '/api/bootstrap')).body.invites.some((i: { id: string }) => i.id === invite.id), 'used');

    const cleo = await signIn(cloud.url, 'cleo@example.org');
    const again = await as(cleo)('POST', '/api/invites/join', { code });
    assert.deepEqual([again.status, again.body.error], [400, 'invalid_code'], 'used twice');
    const twice = await as(ben)('POST', '/api/invites/join', { code: (await as(owner)('POST', '/api/invites', { role: 'member' })).body.code });
    assert.deepEqual([twice.status, twice.body.error], [409, 'already_member']);
  });

  test('a code typed in lower case, with spaces or without dashes is the same code', async () => {
    const spellings: [string, (code: string) => string][] = [
      ['lower case', (code) => code.toLowerCase()],
      ['without dashes', (code) => code.replaceAll('-', '')],
      ['spaces for dashes', (code) => code.replaceAll('-', ' ')],
      ['spaces inside and around', (code) => ` ${code.slice(0, 7)} ${code.slice(7).toLowerCase()}  `],
      ['lower case without dashes', (code) => code.replaceAll('-', '').toLowerCase()],
    ];
    for (const [i, [what, spell]] of spellings.entries()) {
      const { code } = (await as(owner)('POST', '/api/invites', { role: 'member' })).body;
      const join = await as(await signIn(cloud.url, `spelling${i}@example.org`))('POST', '/api/invites/join', { code: spell(code) });
      assert.deepEqual([join.status, join.body.workspace?.id], [200, owner.workspace], what);
    }
    const { code } = (await as(owner)('POST', '/api/invites', { role: 'member' })).body;
    const other = await signIn(cloud.url, 'typo@example.org');
    for (const typo of [code.replaceAll('-', '').slice(1), `${code}A`, code.slice(5)]) {
      const join = await as(other)('POST', '/api/invites/join', { code: typo });
      assert.deepEqual([join.status, join.body.error], [400, 'invalid_code'], typo);
    }
  });

  test('a code expires after seven days', async () => {
    const { code } = (await as(owner)('POST', '/api/invites', { role: 'admin' })).body;
    clock.advance(INVITE_TTL_MS + 1000);
    const late = await as(await signIn(cloud.url, 'late@example.org'))('POST', '/api/invites/join', { code });
    assert.deepEqual([late.status, late.body.error], [400, 'invalid_code']);
  });

  test('revoking takes an open invite back; members may neither invite nor revoke', async () => {
    const member = await joined('mia@example.org');
    assert.equal((await as(member)('POST', '/api/invites', { role: 'member' })).status, 403);
    const { code } = (await as(owner)('POST', '/api/invites', { role: 'member' })).body;
    const [invite] = (await as(owner)('GET', '/api/bootstrap')).body.invites.filter((i: { hint: string }) => i.hint.startsWith(code.slice(0, 9)));
    assert.equal((await as(member)('DELETE', `/api/invites/${invite.id}`)).status, 403);
    assert.equal((await as(owner)('DELETE', `/api/invites/${invite.id}`)).status, 204);
    assert.equal((await as(owner)('DELETE', `/api/invites/${invite.id}`)).status, 404);
    const join = await as(await signIn(cloud.url, 'revoked@example.org'))('POST', '/api/invites/join', { code });
    assert.equal(join.body.error, 'invalid_code');
  });

  test('many wrong codes in a row make a person wait', async () => {
    const guesser = await signIn(cloud.url, 'guess@example.org');
    const codes = [];
    for (let i = 0; i < 11; i++) codes.push((await as(guesser)('POST', '/api/invites/join', { code: `MARN-AAAA-AAAA-AA${i}` })).body.error);
    assert.deepEqual([codes[0], codes[10]], ['invalid_code', 'too_many_requests']);
  });

  test('bad bodies are refused with the field named', async () => {
    for (const [path, body, field] of [
      ['/api/invites', { role: 'owner' }, 'role'],
      ['/api/invites', {}, 'role'],
      ['/api/invites/join', { code: 'x'.repeat(41) }, 'code'],
      ['/api/invites/join', { code: 'MARN', extra: 1 }, 'extra'],
    ] as const) {
      const answer = await as(owner)('POST', path, body);
      assert.deepEqual([answer.status, answer.body.error, answer.body.reason], [400, 'invalid_input', field], JSON.stringify(body));
    }
  });
});

describe('roles and members', () => {
  test('the server enforces who may change roles, even when the page is bypassed', async () => {
    const admin = await joined('adam@example.org', 'admin');
    const member = await joined('max@example.org');
    const other = await joined('otto@example.org');
    const role = async (id: string) => (await as(owner)('GET', '/api/bootstrap')).body.people.find((p: { id: string }) => p.id === id).role;

    assert.equal((await as(member)('PATCH', `/api/members/${other.me}`, { role: 'admin' })).status, 403, 'a member');
    assert.equal(await role(other.me), 'member', 'nothing changed');
    assert.equal((await as(admin)('PATCH', `/api/members/${owner.me}`, { role: 'member' })).status, 403, 'the owner');
    assert.equal((await as(admin)('PATCH', `/api/members/${admin.me}`, { role: 'member' })).status, 403, 'oneself');
    assert.equal((await as(admin)('PATCH', `/api/members/${member.me}`, { role: 'admin' })).status, 204, 'an admin promotes a member');
    assert.equal(await role(member.me), 'admin');
    assert.equal((await as(admin)('PATCH', `/api/members/${member.me}`, { role: 'member' })).status, 403, 'but not another admin');
    assert.equal((await as(owner)('PATCH', `/api/members/${member.me}`, { role: 'member' })).status, 204, 'the owner may');
    assert.equal((await as(owner)('PATCH', '/api/members/p_nobody', { role: 'member' })).status, 404);
    assert.equal((await as(owner)('PATCH', `/api/members/${member.me}`, { role: 'owner' })).body.reason, 'role');
  });

  test('the owner cannot leave; others leave and lose their direct chats; only managers remove', async () => {
    const member = await joined('lea@example.org');
    const admin = await joined('abe@example.org', 'admin');
    assert.equal((await as(owner)('DELETE', `/api/members/${owner.me}`)).status, 403);
    assert.equal((await as(member)('DELETE', `/api/members/${admin.me}`)).status, 403);
    assert.equal((await as(admin)('DELETE', `/api/members/${owner.me}`)).status, 403);

    const bot = (await as(owner)('GET', '/api/bootstrap')).body.bots[0];
    const chat = (await as(member)('POST', `/api/bots/${bot.id}/chat`)).body.chat;
    assert.equal((await as(member)('DELETE', `/api/members/${member.me}`)).status, 204);
    assert.equal((await as(member)('GET', '/api/bootstrap')).status, 403, 'no longer inside');
    assert.equal(cloud.db.prepare('SELECT COUNT(*) FROM chats WHERE id = ?').pluck().get(chat.id), 0, 'direct chat deleted');
    assert.equal((await as(owner)('DELETE', `/api/members/${admin.me}`)).status, 204, 'the owner removes an admin');
  });
});

describe('settings', () => {
  test('owners and admins change the workspace; bad values change nothing', async () => {
    const member = await joined('mo@example.org');
    assert.equal((await as(member)('PATCH', '/api/workspace', { name: 'Mine' })).status, 403);
    const saved = await as(owner)('PATCH', '/api/workspace', {
      name: '  Labor ',
      timeZone: 'America/New_York',
      aiBlockEur: 10,
      aiLimitEur: 25,
      wakeModel: 'claude-haiku-5-5',
    });
    assert.equal(saved.status, 204);
    const boot = (await as(owner)('GET', '/api/bootstrap')).body;
    assert.deepEqual([boot.workspace.name, boot.workspace.timeZone, boot.workspace.wakeModel], ['Labor', 'America/New_York', 'claude-haiku-5-5']);
    assert.equal(boot.workspaces.find((w: { id: string }) => w.id === owner.workspace).name, 'Labor');

    for (const [body, field] of [
      [{ timeZone: 'Mars/Olympus' }, 'timeZone'],
      [{ name: '   ' }, 'name'],
      [{ name: 'x'.repeat(61) }, 'name'],
      [{ aiBlockEur: 3 }, 'aiBlockEur'],
      [{ aiLimitEur: 0.5 }, 'aiLimitEur'],
      [{ aiLimitEur: 100_001 }, 'aiLimitEur'],
      [{ color: 'red' }, 'color'],
    ] as const) {
      const answer = await as(owner)('PATCH', '/api/workspace', body);
      assert.deepEqual([answer.status, answer.body.error, answer.body.reason], [400, 'invalid_input', field], JSON.stringify(body));
    }
    const after = (await as(owner)('GET', '/api/bootstrap')).body.workspace;
    assert.deepEqual([after.name, after.timeZone], ['Labor', 'America/New_York'], 'nothing changed');
    assert.equal((await as(owner)('PATCH', '/api/workspace', { wakeModel: null })).status, 204);
    assert.equal((await as(owner)('GET', '/api/bootstrap')).body.workspace.wakeModel, null);
  });

  test('each person sets whether bots use their account', async () => {
    assert.equal((await as(owner)('GET', '/api/bootstrap')).body.botsUseHub, false);
    assert.equal((await as(owner)('PATCH', '/api/me', { botsUseHub: true })).status, 204);
    assert.equal((await as(owner)('GET', '/api/bootstrap')).body.botsUseHub, true);
    const bad = await as(owner)('PATCH', '/api/me', { botsUseHub: 'yes' });
    assert.deepEqual([bad.status, bad.body.reason], [400, 'botsUseHub']);
    assert.equal((await as(owner)('GET', '/api/bootstrap')).body.botsUseHub, true);
  });
});
