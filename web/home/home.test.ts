import { describe, expect, it } from 'vitest';
import { withStatusText } from '../core/records';
import { initialState, type State } from '../core/store';
import { bot, call, computer, person, providerKey, routine } from '../core/test-fixtures';
import { checklist } from './checklist';
import { doneToday } from './done-today';
import { summaryLine } from './summary';

describe('summary line', () => {
  it.each([
    [0, 0, 'Nichts wartet auf dich. Gerade arbeitet kein Bot.', 'Nothing is waiting for you. No bot is working right now.'],
    [1, 2, 'Eine Entscheidung wartet auf dich. 2 Bots arbeiten gerade.', 'One decision is waiting for you. 2 bots are working right now.'],
    [3, 1, '3 Entscheidungen warten auf dich. Ein Bot arbeitet gerade.', '3 decisions are waiting for you. One bot is working right now.'],
  ])('%i approvals, %i working', (pending, working, de, en) => {
    expect(summaryLine(pending, working)).toEqual({ de, en });
  });
});

function workspace(fields: Partial<State> = {}): State {
  return {
    ...initialState(),
    me: 'p1',
    workspace: { id: 'w1', name: 'W', timeZone: 'Europe/Berlin', ownerId: 'p1', role: 'owner' },
    keys: [providerKey('anthropic')],
    bots: [withStatusText(bot('b1', { phone: { number: '+49 30 1', inbound: false, ownerId: 'p1' } }))],
    computers: [computer('pc1')],
    people: [person('p1', 'Ada'), person('p2', 'Grace')],
    ...fields,
  };
}

const summary = (s: State) => checklist(s).map((step) => `${step.key}:${step.done ? 'done' : 'open'}`);

describe('first-steps checklist', () => {
  it('is complete for a workspace with a Claude key, a bot, a computer, a number and two people; without the computer 4 of 5', () => {
    expect(checklist(workspace()).every((s) => s.done)).toBe(true);
    expect(summary(workspace({ computers: [] }))).toEqual(['ai:done', 'bot:done', 'computer:open', 'phone:done', 'team:done']);
  });

  it('with AI via Ulvarion any key or a bot on an ulvarion model counts; otherwise only a Claude key does', () => {
    const ai = { available: true, claude: [], more: false };
    expect(checklist(workspace({ keys: [providerKey('openai')] }))[0].done).toBe(false);
    expect(checklist(workspace({ keys: [providerKey('openai')], ulvarionAi: ai }))[0]).toMatchObject({ done: true, href: '/settings#ulvarion-ai' });
    const onUlvarion = [withStatusText(bot('b1', { model: { name: 'ulvarion/claude-x', source: 'ulvarion' } }))];
    expect(checklist(workspace({ keys: [], bots: onUlvarion, ulvarionAi: ai }))[0].done).toBe(true);
  });

  it('links by role and by whether a bot exists', () => {
    const member = workspace({ workspace: { id: 'w1', name: 'W', timeZone: '', ownerId: 'p9', role: 'member' }, bots: [], people: [person('p1', 'Ada')] });
    const steps = Object.fromEntries(checklist(member).map((s) => [s.key, s]));
    expect(steps.ai.text.de).toBe('Darum kümmert sich der Inhaber oder ein Admin.');
    expect(steps.phone.href).toBe('/bots/new');
    expect(steps.team.href).toBe('/team');
    expect(Object.fromEntries(checklist(workspace()).map((s) => [s.key, s.href])).phone).toBe('/bots/b1#phone');
  });
});

describe('done today', () => {
  const now = new Date(2025, 2, 4, 18, 0);
  const at = (day: number, hour: number) => new Date(2025, 2, day, hour, 0).toISOString();

  it("lists today's ended calls and well-run routines, latest first", () => {
    const s = workspace({
      calls: [
        call('c1', { state: 'done', at: at(4, 9), direction: 'out', counterpart: 'Praxis', chatId: '' }),
        call('c2', { state: 'done', at: at(3, 9), counterpart: 'Gestern' }),
        call('c3', { state: 'live', at: at(4, 10), counterpart: 'Läuft' }),
        call('c4', { state: 'done', at: at(4, 11), direction: 'in', counterpart: 'Bank', chatId: 'ch1' }),
      ],
      routines: [
        routine('r1', { chatId: 'ch2', title: { de: 'Post', en: 'Mail' }, lastStatus: 'done', lastRunAt: at(4, 10) }),
        routine('r2', { chatId: 'ch2', title: { de: 'Kaputt', en: 'Broken' }, lastStatus: 'failed', lastRunAt: at(4, 12) }),
      ],
    });
    expect(doneToday(s, now).map((e) => [e.text.de, e.href])).toEqual([
      ['Anruf von Bank', '/chat/ch1'],
      ['Routine „Post“', '/chat/ch2'],
      ['Anruf bei Praxis', '/calls'],
    ]);
  });
});
