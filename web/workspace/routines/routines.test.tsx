import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import type { Routine } from '@marn/contract';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { withStatusText } from '../../core/records';
import { upsertRoutine } from '../../core/reducers';
import { getState, resetState } from '../../core/store';
import { fakeCloud, json, type FakeCloud } from '../../core/test-cloud';
import { bot, chat, routine } from '../../core/test-fixtures';
import { RoutinesPage } from './routines-page';
import { runRoutine } from './routine-actions';
import { hourlyMinute, lastRunText, nextRunText, scheduleText } from './routine-texts';

describe('routine texts', () => {
  it.each([
    [{ kind: 'hourly', time: '00:45', day: 1 }, 'Stündlich zur Minute 45', 'Hourly at minute 45'],
    [{ kind: 'daily', time: '08:30', day: 1 }, 'Täglich um 08:30', 'Daily at 08:30'],
    [{ kind: 'weekdays', time: '07:00', day: 1 }, 'Werktags um 07:00', 'Weekdays at 07:00'],
    [{ kind: 'weekly', time: '09:00', day: 0 }, 'Sonntags um 09:00', 'Sundays at 09:00'],
    [{ kind: 'weekly', time: '08:00', day: 1 }, 'Montags um 08:00', 'Mondays at 08:00'],
  ] as const)('%o reads "%s"', (schedule, de, en) => expect(scheduleText(schedule)).toEqual({ de, en }));

  it.each([
    ['08:00', '00'],
    ['08:25', '20'],
    ['08:27', '30'],
    ['08:35', '30'],
    ['08:55', '50'],
    ['08:59', '50'],
    ['00:45', '45'],
  ])('hourly from %s runs at minute %s', (time, minute) => expect(hourlyMinute(time)).toBe(minute));

  it('next run: today, tomorrow, a later date, or paused', () => {
    const now = new Date(2026, 2, 28, 12, 0);
    expect(nextRunText(new Date(2026, 2, 28, 18, 5).toISOString(), 'de', now)).toBe('heute 18:05');
    expect(nextRunText(new Date(2026, 2, 29, 7, 0).toISOString(), 'de', now)).toBe('morgen 07:00');
    expect(nextRunText(new Date(2026, 2, 29, 7, 0).toISOString(), 'en', now)).toBe('tomorrow 07:00');
    expect(nextRunText(new Date(2026, 2, 31, 7, 0).toISOString(), 'en', now)).toBe('Tue 31 Mar 07:00');
    expect(nextRunText(null, 'de', now)).toBe('pausiert');
  });

  it('last run by status', () => {
    expect(lastRunText({ lastStatus: 'running' }, 'de')).toBe('läuft gerade');
    expect(lastRunText({ lastStatus: 'failed' }, 'en')).toBe('last run ended with an error');
    expect(lastRunText({ lastStatus: 'done', lastRunAt: new Date(2026, 2, 4, 9, 5).toISOString() }, 'de')).toBe('zuletzt 4. März, 09:05');
    expect(lastRunText({}, 'de')).toBe('');
  });
});

describe('routines page', () => {
  let cloud: FakeCloud;
  beforeEach(() => {
    localStorage.setItem('marn.session', 'tok');
    cloud = fakeCloud();
    vi.stubGlobal('fetch', cloud.fetch);
    history.replaceState(null, '', '/routines');
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  function show(path: string, fields = {}) {
    history.replaceState(null, '', path);
    resetState({
      phase: 'ready',
      me: 'p1',
      bots: [withStatusText(bot('b1', { name: 'Nova' })), withStatusText(bot('b2', { name: 'Ada' }))],
      chats: [{ ...chat('c1', { members: ['p1', 'b1'] }), unread: 0 }],
      workspace: { id: 'w1', name: 'Labor', timeZone: 'Europe/Berlin', ownerId: 'p1', role: 'owner' },
      routines: [routine('r1', { botId: 'b1', chatId: 'c1', title: { de: 'Briefing', en: 'Briefing' }, enabled: true, nextRunAt: null })],
      ...fields,
    });
    render(<RoutinesPage />);
  }

  it.each([
    ['/routines?bot=b2', 'Ada'],
    ['/routines?bot=nobody', null],
    ['/routines?new=1', 'Nova'],
  ])('%s opens the editor with %s', (path, chosen) => {
    show(path);
    const select = screen.queryByLabelText('Wer macht es') as HTMLSelectElement | null;
    expect(select ? select.selectedOptions[0].textContent : null).toBe(chosen);
  });

  it('?new=1 opens nothing while the workspace has no bots', () => {
    show('/routines?new=1', { bots: [], routines: [] });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('Leg zuerst einen Bot an, dann kann er Aufgaben von selbst erledigen.')).toBeTruthy();
  });

  it('an empty name shows its hint and sends nothing; daily 08:30 switched to hourly saves 00:30', async () => {
    const sent: unknown[] = [];
    cloud.on('POST', '/api/routines', (init) => {
      sent.push(JSON.parse(String(init.body)));
      return json({ routine: routine('r2', { title: { de: 'Neu', en: 'Neu' } }) });
    });
    show('/routines?new=1');
    fireEvent.input(screen.getByLabelText('Was der Bot tun soll'), { target: { value: 'Zusammenfassen' } });
    fireEvent.click(screen.getByRole('radio', { name: 'Täglich' }));
    fireEvent.input(screen.getByLabelText('Uhrzeit'), { target: { value: '08:30' } });
    fireEvent.click(screen.getByRole('button', { name: 'Routine anlegen' }));
    expect(screen.getByText('Gib der Routine einen kurzen Namen.')).toBeTruthy();
    expect(sent).toEqual([]);
    fireEvent.input(screen.getByLabelText('Name'), { target: { value: ' Neu ' } });
    expect(screen.queryByText('Gib der Routine einen kurzen Namen.')).toBeNull();
    fireEvent.click(screen.getByRole('radio', { name: 'Stündlich' }));
    expect((screen.getByLabelText('Minute') as HTMLSelectElement).value).toBe('30');
    fireEvent.click(screen.getByRole('button', { name: 'Routine anlegen' }));
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({ botId: 'b1', chatId: 'c1', title: 'Neu', prompt: 'Zusammenfassen', kind: 'hourly', time: '00:30', day: 1 });
    await vi.waitFor(() => expect(getState().routines.map((r) => r.id)).toEqual(['r1', 'r2']));
  });

  it('daily 08:25 switched to hourly previews and saves an allowed minute, and back to daily keeps 08:25', async () => {
    const sent: unknown[] = [];
    cloud.on('PATCH', '/api/routines/r1', (init) => {
      sent.push(JSON.parse(String(init.body)));
      return json({ routine: routine('r1') });
    });
    show('/routines', { routines: [routine('r1', { title: { de: 'Briefing', en: 'Briefing' }, kind: 'daily', time: '08:25' })] });
    fireEvent.click(screen.getByRole('button', { name: 'Mehr' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Bearbeiten' }));
    fireEvent.click(screen.getByRole('radio', { name: 'Stündlich' }));
    const minute = screen.getByLabelText('Minute') as HTMLSelectElement;
    expect(minute.value).toBe('20');
    expect(screen.getByText(/^Stündlich zur Minute 20,/)).toBeTruthy();
    fireEvent.change(minute, { target: { value: '45' } });
    expect(screen.getByText(/^Stündlich zur Minute 45,/)).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: 'Täglich' }));
    expect((screen.getByLabelText('Uhrzeit') as HTMLInputElement).value).toBe('08:25');
    fireEvent.click(screen.getByRole('radio', { name: 'Stündlich' }));
    fireEvent.click(screen.getByRole('button', { name: 'Speichern' }));
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toMatchObject({ kind: 'hourly', time: '00:45' });
  });

  const done = { lastStatus: 'done', lastRunAt: '2026-03-01T08:00:00Z' } as const;
  it.each<[string, Partial<Routine>[], Partial<Routine>[], string | null]>([
    ['ends when the run ends', [], [{ lastStatus: 'running' }, done], null],
    ['ends for a failed run', [{ lastStatus: 'running' }], [{ lastStatus: 'failed' }], null],
    ['stays while the run goes on', [], [{ lastStatus: 'running' }], '„Briefing“ läuft.'],
    ['is not shown for a run that ended before the answer', [{ lastStatus: 'running' }, done], [], null],
  ])('the running toast %s', async (_name, beforeAnswer, afterAnswer, toast) => {
    let answer: (r: Response) => void = () => {};
    cloud.on('POST', '/api/routines/r1/run', () => new Promise((resolve) => (answer = resolve)));
    show('/routines', { routines: [routine('r1', { title: { de: 'Briefing', en: 'Briefing' }, lastStatus: 'done', lastRunAt: '2026-02-28T08:00:00Z' })] });
    const change = (fields: Partial<Routine>) => upsertRoutine({ ...getState().routines[0], ...fields });
    const running = runRoutine('r1');
    await vi.waitFor(() => expect(cloud.requests()).toContain('POST /api/routines/r1/run'));
    beforeAnswer.forEach(change);
    answer(json({}));
    await running;
    afterAnswer.forEach(change);
    expect(getState().toast?.text ?? null).toEqual(toast && { de: toast, en: '"Briefing" is running.' });
  });

  it('a refused toggle switches back; a refused delete puts the routine back in its place', async () => {
    cloud.on('PATCH', '/api/routines/r1', () => json({ error: 'forbidden', message: 'no' }, 403));
    cloud.on('DELETE', '/api/routines/r1', () => json({ error: 'failed', message: 'failed' }, 500));
    show('/routines', { routines: [routine('r1', { title: { de: 'Briefing', en: 'Briefing' }, enabled: true }), routine('r9')] });
    fireEvent.click(screen.getByRole('switch', { name: 'Briefing aktiv' }));
    expect(getState().routines[0].enabled).toBe(false);
    await vi.waitFor(() => expect(getState().routines[0].enabled).toBe(true));
    expect(getState().toast?.text).toMatchObject({ de: 'Nicht gespeichert. no' });
    const { deleteRoutine } = await import('./routine-actions');
    await deleteRoutine('r1');
    expect(getState().routines.map((r) => r.id)).toEqual(['r1', 'r9']);
  });
});
