import { describe, expect, it } from 'vitest';
import { findMessages, fold, matchLine, messageText, plainText, searchMessages } from './search';
import { approval, messagesOf, text } from './test-fixtures';
import type { Message } from './types';

const sent = (m: Message, sentAt: string): Message => ({ ...m, sentAt });

describe('matching without regard to case and accents', () => {
  it.each([
    ['Grüße aus Köln', 'grusse', true],
    ['Grüße aus Köln', 'GRÜSSE', true],
    ['Grüße aus Köln', 'koln', true],
    ['STRASSE', 'straße', true],
    ['Café crème', 'cafe creme', true],
    ['naïve Ærø', 'naive aero', true],
    ['İstanbul', 'istanbul', true],
    ['Grüße', 'grüsse', true],
    ['Grüße', 'gruesse', false],
    ['Hallo', 'hallo!', false],
  ])('%j contains %j: %s', (haystack, needle, found) => {
    expect(fold(haystack).includes(fold(needle))).toBe(found);
  });

  it.each([
    ['first line\nViele Grüße, Ada\nlast', 'grusse', ['Viele ', 'Grüße', ', Ada']],
    ['ÄÖÜ straße', 'STRASSE', ['ÄÖÜ ', 'straße', '']],
    ['emoji 🎉 then Ünïcode', 'unicode', ['emoji 🎉 then ', 'Ünïcode', '']],
    [`${'a'.repeat(80)} needle`, 'needle', ['…', 'needle', '']],
    ['nothing here', 'zz', null],
  ])('the line of %j with %j marked', (line, query, pieces) => {
    expect(matchLine(line, query)).toEqual(pieces);
  });
});

describe('Markdown marks are neither searched nor shown', () => {
  it.each([
    ['## Stand: **fertig** und _gut_', 'Stand: fertig und gut'],
    ['> Viele Grüße\n- eins\n2. zwei', 'Viele Grüße\neins\nzwei'],
    ['`npm test` und [die Doku](https://x.example) und snake_case_name', 'npm test und die Doku und snake_case_name'],
  ])('%j reads %j', (text, plain) => {
    expect(plainText(text)).toBe(plain);
  });

  it('finds words across marks and shows the line without them', () => {
    const messages = messagesOf([sent(text('m', 'c1', 'Die **Integrationstests** laufen, die _Einheitstests_ auch'), '2025-03-04T09:00:00Z')]);
    expect(findMessages(messages, 'die einheitstests', 'de', 10).map((hit) => hit.line)).toEqual([['…laufen, ', 'die Einheitstests', ' auch']]);
  });
});

describe('searching the loaded messages', () => {
  const messages = messagesOf(
    [
      sent(text('a1', 'c1', 'Deploy läuft'), '2025-03-04T09:00:00Z'),
      sent(text('a2', 'c1', 'deploy fertig', 'p1'), '2025-03-04T11:00:00Z'),
      { ...text('a3', 'c1', 'DEPLOY noch mal', 'p1') }, // just sent, no time stamp yet
    ],
    [
      sent(text('b1', 'c2', 'Zum Deploy: alles gut'), '2025-03-04T10:00:00Z'),
      sent({ ...text('b2', 'c2', 'Deploy gestartet'), author: 'system', kind: 'note' }, '2025-03-04T12:00:00Z'),
      sent(approval('b3', 'c2', { title: { de: 'Deploy freigeben?', en: 'Approve the deploy?' } }), '2025-03-04T08:00:00Z'),
    ],
  );

  it('finds texts and approvals of every chat, newest first, the system left out', () => {
    expect(searchMessages(messages, 'deploy', 10).map((m) => m.id)).toEqual(['a3', 'a2', 'b1', 'a1', 'b3']);
  });

  it('keeps the newest up to the limit, and needs two characters', () => {
    expect(searchMessages(messages, 'deploy', 2).map((m) => m.id)).toEqual(['a3', 'a2']);
    expect(searchMessages(messages, ' d ', 10)).toEqual([]);
    expect(searchMessages(messages, 'approve the', 10).map((m) => m.id)).toEqual(['b3']);
  });

  it('finds a text that grew: a changed record is folded afresh', () => {
    const grown = messages.with('c1', [sent(text('a1', 'c1', 'Deploy läuft, Grüße'), '2025-03-04T09:00:00Z')]);
    expect(searchMessages(messages, 'grusse', 10)).toEqual([]);
    expect(searchMessages(grown, 'grusse', 10).map((m) => m.id)).toEqual(['a1']);
  });

  it('reads an approval as its title, body and preview, and steps by their labels', () => {
    const card = approval('x', 'c1', { title: { de: 'Befehl', en: 'Command' }, body: { de: 'Darf ich?', en: 'May I?' }, preview: 'rm -rf build' });
    expect(messageText(card, 'en')).toBe('Command\n\nMay I?\n\nrm -rf build');
    const steps: Message = { ...text('s', 'c1', 'Plan'), kind: 'steps', steps: [{ label: { de: 'Lesen', en: 'Read' }, state: 'done', sub: false }] };
    expect(messageText(steps, 'de')).toBe('Plan\n\nLesen');
  });
});
