import { cleanup, render, screen, within } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { withStatusText } from '../core/records';
import { resetState } from '../core/store';
import { approval, bot, call, computer, messagesOf, person, routine } from '../core/test-fixtures';
import { botsSubtitle, BotsPage, doneTodayByBot } from './bots-page';

afterEach(cleanup);

const workspace = { id: 'w1', name: 'Werkstatt', timeZone: 'UTC', ownerId: 'p1', role: 'owner' as const };

describe('bots page', () => {
  it.each([
    [0, 0, 'Noch keine Bots in Werkstatt.', 'No bots in Werkstatt yet.'],
    [1, 0, '1 Bot in Werkstatt. Keiner wartet auf dich.', '1 bot in Werkstatt. None are waiting for you.'],
    [1, 1, '1 Bot in Werkstatt. 1 wartet auf dich.', '1 bot in Werkstatt. 1 is waiting for you.'],
    [5, 2, '5 Bots in Werkstatt. 2 warten auf dich.', '5 bots in Werkstatt. 2 are waiting for you.'],
  ])('%d bots with %d waiting read %j / %j', (count, waiting, de, en) => {
    expect(botsSubtitle(count, 'Werkstatt', waiting)).toEqual({ de, en });
  });

  it('counts calls and routines done today per bot', () => {
    const now = new Date(2025, 2, 4, 18);
    const today = new Date(2025, 2, 4, 9).getTime();
    const counts = doneTodayByBot(
      [call('k1', { startedAt: today }), call('k2', { startedAt: today - 86_400_000 }), call('k3', { startedAt: today, state: 'missed' })],
      [
        routine('r1', { lastStatus: 'done', lastRunAt: new Date(today).toISOString() }),
        routine('r2', { botId: 'b2', lastStatus: 'failed', lastRunAt: new Date(today).toISOString() }),
      ],
      now,
    );
    expect([...counts]).toEqual([['b1', 2]]);
  });

  it.each([
    ['en', { de: 'Recherche', en: 'Research' }, 'NovaResearchready'],
    ['de', { de: 'Recherche', en: 'Research' }, 'NovaRecherchebereit'],
    ['en', { de: '', en: 'Research' }, 'Novaready'],
  ] as const)('in %s a card with the job %j reads %j: an empty German job means none', (lang, role, card) => {
    resetState({ lang, workspace, bots: [withStatusText(bot('b1', { name: 'Nova', role }))] });
    render(<BotsPage />);
    expect(within(screen.getByRole('region', { name: lang === 'de' ? 'Alle Bots' : 'All bots' })).getByRole('link').textContent).toBe(card);
  });

  it('with no bots shows the empty state', () => {
    resetState({ workspace, bots: [] });
    render(<BotsPage />);
    expect(screen.getByRole('heading', { name: 'Deine Marn ist noch leer' })).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Ersten Bot anlegen' }).getAttribute('href')).toBe('/bots/new');
    expect(screen.getByText('Noch keine Bots in Werkstatt.')).toBeTruthy();
  });

  it('shows a card per bot and a row with its number, computer, routines, today and creator', () => {
    resetState({
      me: 'p1',
      workspace,
      people: [person('p1', 'Ada Lovelace'), person('p2', 'Grace Hopper')],
      bots: [
        withStatusText(
          bot('b1', { name: 'Nova', role: { de: 'Entwicklung', en: 'Engineering' }, pinned: true, computerId: 'pc1', createdBy: 'p2', status: 'working' }),
        ),
        withStatusText(
          bot('b2', { name: 'Kim', phone: { number: '+49 30 555', numberId: 1, inbound: false, ownerId: 'p1' }, computerId: 'gone', createdBy: 'p9' }),
        ),
      ],
      computers: [computer('pc1', { name: 'Werkbank', status: 'offline' })],
      routines: [routine('r1', { botId: 'b1' }), routine('r2', { botId: 'b1', enabled: false })],
      messages: messagesOf([approval('m1', 'c1', { author: 'b2' })]),
    });
    render(<BotsPage />);
    expect(screen.getByText('2 Bots in Werkstatt. 1 wartet auf dich.')).toBeTruthy();
    const cards = within(screen.getByRole('region', { name: 'Alle Bots' })).getAllByRole('link');
    expect(cards.map((c) => [c.getAttribute('href'), c.textContent])).toEqual([
      ['/bots/b1', 'NovaEntwicklungarbeitet'],
      ['/bots/b2', 'Kimbereit'],
    ]);
    const rows = within(screen.getByRole('region', { name: 'Im Detail' })).getAllByRole('row');
    expect(rows.map((r) => [...r.children].map((cell) => cell.textContent))).toEqual([
      ['Bot', 'Telefon', 'Rechner', 'Routinen', 'Heute erledigt', 'Angelegt von'],
      ['Novaangepinnt', 'keine Nummer', 'Werkbank (offline)', '1', '0', 'Grace'],
      ['Kim', '+49 30 555', 'kein Rechner', '0', '0', ''],
    ]);
  });
});
