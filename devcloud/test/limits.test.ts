// The limits the page builds its fields from are the ones the cloud enforces: the
// longest value is taken, one more is refused, naming its field.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import * as limits from '../../contract/limits.ts';
import { caller, signIn, startCloud, type Reply, type Session, type TestCloud } from './helpers.ts';

let cloud: TestCloud;
let owner: Session;
let call: (method: string, path: string, body?: unknown) => Promise<Reply>;

before(async () => {
  cloud = await startCloud();
  owner = await signIn(cloud.url, 'olga@example.org');
  call = caller(cloud.url, owner);
});
after(() => cloud.close());

const text = (length: number) => 'x'.repeat(length);
const rules = (count: number) => Array.from({ length: count }, (_, i) => `ask before step ${i}`);
const routine = (fields: object) => ({ botId: owner.boot.bots[0].id, title: 'Daily', prompt: 'Sum up', kind: 'daily', time: '08:00', day: 1, ...fields });
const vaultEntry = (name: string, fields: object = {}) => ({ name, value: 'secret-value', note: '', ask: false, botIds: [], ...fields });

describe('limits shared with the page', () => {
  const bot = () => `/api/bots/${owner.boot.bots[0].id}`;
  // [what, method, path, body of a size, the limit, the step past it, the field refused]
  const cases: [string, string, () => string, (n: number) => unknown, number, number, string][] = [
    ['chat title', 'POST', () => '/api/chats', (n) => ({ title: text(n), bots: [owner.boot.bots[0].id] }), limits.CHAT_TITLE_MAX, 1, 'title'],
    ['chat topic', 'POST', () => '/api/chats', (n) => ({ title: 'T', bots: [owner.boot.bots[0].id], topic: text(n) }), limits.CHAT_TOPIC_MAX, 1, 'topic'],
    ['bot name', 'PATCH', bot, (n) => ({ name: text(n) }), limits.BOT_NAME_MAX, 1, 'name'],
    ['bot role', 'PATCH', bot, (n) => ({ role: text(n) }), limits.BOT_ROLE_MAX, 1, 'role'],
    ['bot instructions', 'PATCH', bot, (n) => ({ instructions: text(n) }), limits.BOT_INSTRUCTIONS_MAX, 1, 'instructions'],
    ['ask rule', 'PATCH', bot, (n) => ({ alwaysAsk: [text(n)] }), limits.ASK_RULE_MAX, 1, 'alwaysAsk'],
    ['ask rules', 'PATCH', bot, (n) => ({ alwaysAsk: rules(n) }), limits.ASK_RULES_MAX, 1, 'alwaysAsk'],
    ['memory', 'POST', () => `${bot()}/memories`, (n) => ({ text: text(n), private: false }), limits.MEMORY_TEXT_MAX, 1, 'text'],
    ['computer name', 'POST', () => '/api/computers', (n) => ({ name: text(n) }), limits.COMPUTER_NAME_MAX, 1, 'name'],
    ['workspace name', 'PATCH', () => '/api/workspace', (n) => ({ name: text(n) }), limits.WORKSPACE_NAME_MAX, 1, 'name'],
    ['invite code', 'POST', () => '/api/invites/join', (n) => ({ code: text(n) }), limits.INVITE_CODE_MAX, 1, 'code'],
    ['AI limit, top', 'PATCH', () => '/api/workspace', (n) => ({ aiLimitEur: n }), limits.AI_LIMIT_MAX, 1, 'aiLimitEur'],
    ['AI limit, bottom', 'PATCH', () => '/api/workspace', (n) => ({ aiLimitEur: n }), limits.AI_LIMIT_MIN, -0.5, 'aiLimitEur'],
    ['routine title', 'POST', () => '/api/routines', (n) => routine({ title: text(n) }), limits.ROUTINE_TITLE_MAX, 1, 'title'],
    ['routine prompt', 'POST', () => '/api/routines', (n) => routine({ prompt: text(n) }), limits.ROUTINE_PROMPT_MAX, 1, 'prompt'],
    ['vault name', 'POST', () => '/api/vault', (n) => vaultEntry(`A${'B'.repeat(n - 1)}`), limits.VAULT_NAME_MAX, 1, 'name'],
    ['vault value, short', 'POST', () => '/api/vault', (n) => vaultEntry('SHORT', { value: text(n) }), limits.VAULT_VALUE_MIN, -1, 'value'],
    ['vault value, long', 'POST', () => '/api/vault', (n) => vaultEntry('LONG', { value: text(n) }), limits.VAULT_VALUE_MAX, 1, 'value'],
    ['vault note', 'POST', () => '/api/vault', (n) => vaultEntry('NOTED', { note: text(n) }), limits.VAULT_NOTE_MAX, 1, 'note'],
  ];
  for (const [what, method, path, body, limit, past, field] of cases) {
    test(what, async () => {
      const refused = await call(method, path(), body(limit + past));
      assert.equal(refused.status, 400, JSON.stringify(refused.body));
      assert.ok(['invalid_input', 'invalid_name'].includes(refused.body.error), JSON.stringify(refused.body));
      if (refused.body.error === 'invalid_input') assert.match(refused.body.reason, new RegExp(field));
      const taken = await call(method, path(), body(limit));
      assert.ok(!['invalid_input', 'invalid_name'].includes(taken.body?.error), JSON.stringify(taken.body));
    });
  }

  test('routines run only at the hourly minutes', async () => {
    for (const minute of limits.ROUTINE_HOURLY_MINUTES) {
      assert.equal((await call('POST', '/api/routines', routine({ kind: 'hourly', time: `00:${minute}` }))).status, 200, minute);
    }
    assert.equal((await call('POST', '/api/routines', routine({ kind: 'hourly', time: '00:07' }))).body.error, 'invalid_input');
  });

  test('every reserved vault name is refused as reserved', async () => {
    for (const name of [...limits.VAULT_RESERVED_NAMES, 'MARN_TOKEN']) {
      const answer = await call('POST', '/api/vault', vaultEntry(name));
      assert.deepEqual([answer.status, answer.body.error], [400, 'reserved_name'], name);
    }
  });
});
