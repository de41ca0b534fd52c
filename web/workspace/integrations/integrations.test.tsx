import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetState } from '../../core/store';
import { fakeCloud, json, type FakeCloud } from '../../core/test-cloud';
import { IntegrationsPage } from './integrations-page';
import { groupCount, lastUsedText, matchingActions } from './integration-texts';

const action = (i: number, fields = {}) => ({ name: `a${i}`, title: `Aktion ${i}`, description: '', access: 'read' as const, permitted: true, ...fields });

describe('integration texts', () => {
  it('matches title, name and description without regard to case', () => {
    const actions = [action(1, { title: 'Termine lesen' }), action(2, { description: 'Kontakte im CRM' })];
    expect(matchingActions(actions, '  TERMIN ').map((a) => a.name)).toEqual(['a1']);
    expect(matchingActions(actions, 'crm').map((a) => a.name)).toEqual(['a2']);
    expect(matchingActions(actions, ' ')).toHaveLength(2);
  });
  it.each([
    [undefined, 'noch nicht genutzt', 'not used yet'],
    [30_000, 'zuletzt genutzt gerade eben', 'last used just now'],
    [5 * 60_000, 'zuletzt genutzt vor 5 Minuten', 'last used 5 minutes ago'],
    [2 * 3600_000, 'zuletzt genutzt vor 2 Stunden', 'last used 2 hours ago'],
    [30 * 3600_000, 'zuletzt genutzt vor 30 Stunden', 'last used 30 hours ago'],
    [72 * 3600_000, 'zuletzt genutzt 26. Feb.', 'last used 26 Feb'],
  ])('used %s ms ago reads "%s", the relative last-seen rule of computers', (ago, de, en) => {
    const now = Date.parse('2026-03-01T12:00:00Z');
    expect(lastUsedText(ago === undefined ? undefined : new Date(now - ago).toISOString(), now)).toEqual({ de, en });
  });
  it('counts a group', () => {
    expect(groupCount([action(1), action(2)]).de).toBe('2 erlaubt');
    expect(groupCount([action(1), action(2, { permitted: false })]).en).toBe('1 of 2 allowed');
  });
});

describe('integrations page', () => {
  let cloud: FakeCloud;
  beforeEach(() => {
    localStorage.setItem('marn.session', 'tok');
    cloud = fakeCloud();
    vi.stubGlobal('fetch', cloud.fetch);
    cloud.on('GET', '/auth/config', () => json({ hubUrl: 'https://hub.example', registerUrl: 'https://hub.example/register' }));
    resetState({ phase: 'ready', me: 'p1', botsUseHub: true });
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  const integrations = [
    { id: 'i1', name: 'Kalender', typeName: 'Kalender', isActive: true },
    { id: 'i2', name: 'Vertrieb', typeName: 'HubSpot', isActive: false },
  ];

  it('a type equal to the name is not shown; a paused one is marked', async () => {
    cloud.on('GET', '/api/integrations', () => json({ integrations, write: true }));
    render(<IntegrationsPage />);
    const calendar = await screen.findByRole('button', { name: /^Kalender/ });
    expect(calendar.textContent).toContain('noch nicht genutzt');
    expect(calendar.textContent).not.toContain('Kalender ·');
    expect(screen.getByRole('button', { name: /^Vertrieb/ }).textContent).toContain('pausiert');
  });

  it.each([
    [10, false],
    [11, true],
  ])('with %i actions the search field shows: %s; a custom selection marks no level', async (count, search) => {
    cloud.on('GET', '/api/integrations', () => json({ integrations, write: true }));
    cloud.on('GET', '/api/integrations/i1/actions', () => json({ actions: Array.from({ length: count }, (_, i) => action(i)), unavailable: false }));
    cloud.on('GET', '/api/integrations/i1/permissions', () =>
      json({
        permissions: {
          preset: 'custom',
          presets: { read: { disabled: false }, read_write: { disabled: false }, full: { disabled: true } },
          invalid: false,
          allowed: 3,
          total: count,
        },
      }),
    );
    render(<IntegrationsPage />);
    fireEvent.click(await screen.findByRole('button', { name: /^Kalender/ }));
    await screen.findByText(`3 von ${count} Aktionen erlaubt. Das gilt auch für deine Agenten in Ulvarion.`, { exact: false });
    await screen.findByText('Aktion 0');
    expect(Boolean(screen.queryByRole('searchbox', { name: 'Aktion suchen' }))).toBe(search);
    expect(screen.getAllByRole('radio').map((r) => [r.textContent, r.getAttribute('aria-checked')])).toEqual([
      ['Nur lesen', 'false'],
      ['Lesen und ändern', 'false'],
    ]);
  });

  it.each([
    [true, 1],
    [false, 0],
  ])('with damaged permissions %s, choosing the marked level sends it %i times', async (invalid, sends) => {
    cloud.on('GET', '/api/integrations', () => json({ integrations, write: true }));
    cloud.on('GET', '/api/integrations/i1/actions', () => json({ actions: [], unavailable: false }));
    const permissions = { preset: 'read', presets: { read: { disabled: false } }, invalid, allowed: 0, total: 2 };
    cloud.on('GET', '/api/integrations/i1/permissions', () => json({ permissions }));
    cloud.on('PUT', '/api/integrations/i1/permissions', () => json({ permissions: { ...permissions, invalid: false, allowed: 2 } }));
    render(<IntegrationsPage />);
    fireEvent.click(await screen.findByRole('button', { name: /^Kalender/ }));
    fireEvent.click(await screen.findByRole('radio', { name: 'Nur lesen' }));
    if (sends) await screen.findByText(/^2 von 2 Aktionen erlaubt/);
    expect(cloud.requests().filter((r) => r.startsWith('PUT'))).toHaveLength(sends);
  });

  it('a read-only connection says so in bold and offers to connect again', async () => {
    cloud.on('GET', '/api/integrations', () => json({ integrations, write: false }));
    render(<IntegrationsPage />);
    const notice = await screen.findByRole('status');
    expect(notice.querySelector('strong')?.textContent).toBe('Deine Ulvarion-Verbindung darf nur lesen.');
    expect(notice.textContent).toContain('Zum Testen, Löschen und für die Rechte braucht Marn „Lesen und ändern“.');
    expect(screen.getByRole('button', { name: 'Neu verbinden' })).toBeTruthy();
  });

  it('a failed load shows the reason in place with a way to load again', async () => {
    cloud.on('GET', '/api/integrations', () => json({ error: 'hub_unreachable', message: 'x' }, 502));
    render(<IntegrationsPage />);
    await screen.findByText('Die Integrationen sind nicht geladen');
    expect(screen.getByText(/Ulvarion ist gerade nicht erreichbar\. Versuch es gleich noch einmal\./)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Erneut laden' })).toBeTruthy();
  });
});
