import type { Step, TextPair } from '@marn/contract';
import { describe, expect, it } from 'vitest';
import { MessagesByChat } from '../core/messages';
import { withStatusText } from '../core/records';
import { bot, chat, text } from '../core/test-fixtures';
import type { Chat, Message } from '../core/types';
import { abilities } from './chat-intro';
import { chatsByLatest, previewOf } from './chat-list';
import { splitMentions } from './mentions';
import { doneCount, groupSteps } from './steps';
import { insertMention, mentionQuery, suggestBots } from './suggestions';

const ada = withStatusText(bot('b1', { name: 'Ada' }));
const adam = withStatusText(bot('b2', { name: 'Adam' }));
const nova = withStatusText(bot('b3', { name: 'Nova' }));

describe('what a direct chat says its bot can do', () => {
  it.each([
    ['claude-sonnet-5-5', 'Ada denkt mit Claude und sucht im Web.', 'Ada thinks with Claude and searches the web.'],
    ['mistral', 'Ada denkt mit Claude und sucht im Web.', 'Ada thinks with Claude and searches the web.'],
    [
      'ulvarion/claude-haiku-5-5',
      'Ada denkt mit Claude Haiku 5.5 über Ulvarion und liest Webseiten.',
      'Ada thinks with Claude Haiku 5.5 via Ulvarion and reads web pages.',
    ],
    ['groq/llama-4', 'Ada denkt mit Groq llama-4 und liest Webseiten.', 'Ada thinks with Groq llama-4 and reads web pages.'],
    ['custom/local-7b', 'Ada denkt mit local-7b und liest Webseiten.', 'Ada thinks with local-7b and reads web pages.'],
  ])('with %s', (model, de, en) => {
    expect(abilities(withStatusText(bot('b1', { name: 'Ada', model: { name: model, source: 'own-key' } })), false)).toEqual({ de, en });
  });
});

describe('splitMentions', () => {
  it.each([
    ['no mention', ['no mention']],
    ['@ada, bitte', [{ bot: ada }, ', bitte']],
    ['frag @ADAM und @nova.', ['frag ', { bot: adam }, ' und ', { bot: nova }, '.']],
    ['@adax und mail@ ist kein Bot', ['@adax und mail@ ist kein Bot']],
    ['zwei\nZeilen @Ada', ['zwei\nZeilen ', { bot: ada }]],
  ])('%j', (input, pieces) => {
    expect(splitMentions(input, [ada, adam, nova])).toEqual(pieces);
  });
});

describe('mention suggestions', () => {
  it.each([
    ['@', ''],
    ['hallo @ad', 'ad'],
    ['@Ad_1', 'Ad_1'],
    ['hallo\n@ä', 'ä'],
    ['mail@ad', null],
    ['@ad ', null],
    ['hallo', null],
  ])('%j has the typed part %j', (draft, query) => {
    expect(mentionQuery(draft)).toBe(query);
  });

  it('offers the bots whose name begins with the typed part, in any case', () => {
    expect(suggestBots([ada, adam, nova], 'aD').map((b) => b.name)).toEqual(['Ada', 'Adam']);
    expect(suggestBots([ada, adam, nova], '').length).toBe(3);
  });

  it('puts the name in place of the typed part, with a space', () => {
    expect(insertMention('Hallo @ad', 'ad', 'Adam')).toBe('Hallo @Adam ');
    expect(insertMention('@', '', 'Nova')).toBe('@Nova ');
  });
});

const step = (label: string, state: string, sub = false): Step => ({ label: { de: label, en: label }, state, sub });

describe('steps', () => {
  it('puts sub-steps under the step before them and counts only top-level steps', () => {
    const groups = groupSteps([step('a', 'done'), step('a1', 'done', true), step('a2', 'failed', true), step('a3', 'done', true), step('b', 'running')]);
    expect(groups.map((g) => [g.step.label.de, g.children.map((c) => c.label.de)])).toEqual([
      ['a', ['a1', 'a2', 'a3']],
      ['b', []],
    ]);
    expect(doneCount(groups)).toBe(1);
  });

  it('a first step marked as sub-step is a top-level step', () => {
    const groups = groupSteps([step('x', 'done', true), step('y', 'done', true)]);
    expect(groups.map((g) => [g.step.label.de, g.children.length])).toEqual([['x', 1]]);
    expect(doneCount(groups)).toBe(1);
  });
});

describe('chats page', () => {
  const chats: Chat[] = ['old', 'empty', 'new', 'tie'].map((id) => ({ ...chat(id), unread: 0 }));
  const messages = MessagesByChat.of([
    { ...text('m1', 'old', 'a'), sentAt: '2025-03-04T09:00:00Z' },
    { ...text('m2', 'new', 'b'), sentAt: '2025-03-04T10:00:00Z' },
    { ...text('m3', 'new', 'c'), sentAt: '2025-03-04T08:00:00Z' },
    { ...text('m4', 'tie', 'd'), sentAt: '2025-03-04T09:00:00Z' },
    { ...text('tmp-1', 'empty', 'unsent') },
  ]);

  it('puts the chat with the newest message first, chats without a server message last, ties in store order', () => {
    expect(chatsByLatest(chats, messages).map((c) => c.id)).toEqual(['new', 'old', 'tie', 'empty']);
  });

  it.each<[Partial<Message>, TextPair | string]>([
    [
      { kind: 'text', text: { de: 'Hallo', en: 'Hello' } },
      { de: 'Hallo', en: 'Hello' },
    ],
    [
      { kind: 'approval', title: { de: 'Anruf', en: 'Call' } },
      { de: 'Anruf', en: 'Call' },
    ],
    [{ kind: 'followup', note: 'Morgen nachfassen' }, 'Morgen nachfassen'],
    [{ kind: 'wake', why: 'Neue Mail' }, 'Neue Mail'],
    [{ kind: 'call' }, { de: 'Anruf', en: 'Call' }],
    [
      { kind: 'steps', steps: [] },
      { de: 'Arbeitet', en: 'Working' },
    ],
    [
      { kind: 'steps', text: { de: 'Plan', en: 'Plan' } },
      { de: 'Plan', en: 'Plan' },
    ],
  ])('previews %o', (fields, preview) => {
    expect(previewOf({ ...text('m', 'c', ''), text: undefined, ...fields })).toEqual(preview);
  });
});
