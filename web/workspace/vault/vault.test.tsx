import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { withStatusText } from '../../core/records';
import { resetState } from '../../core/store';
import { fakeCloud, json, type FakeCloud } from '../../core/test-cloud';
import { bot, person, vaultEntry } from '../../core/test-fixtures';
import { EntryDialog } from './entry-dialog';
import { VaultPage } from './vault-page';
import { nameError, normalizeName, valueError } from './vault-texts';

describe('vault rules', () => {
  it.each([
    ['github token', 'GITHUB_TOKEN'],
    ['api.key-v2', 'API_KEY_V2'],
    ['a  -. b', 'A_B'],
    ['Grüße!', 'GRSSE'],
    ['x'.repeat(70), 'X'.repeat(64)],
  ])('"%s" becomes %s', (typed, name) => expect(normalizeName(typed)).toBe(name));

  it.each([
    ['', 'Gib dem Eintrag einen Namen.'],
    ['A', 'Großbuchstaben, Ziffern und _, mit einem Buchstaben vorn, 2 bis 64 Zeichen.'],
    ['1TOKEN', 'Großbuchstaben, Ziffern und _, mit einem Buchstaben vorn, 2 bis 64 Zeichen.'],
    ['PATH', 'Diesen Namen braucht der Rechner selbst. Nimm einen anderen.'],
    ['MARN_URL', 'Diesen Namen braucht der Rechner selbst. Nimm einen anderen.'],
    ['TAKEN', 'Diesen Namen gibt es im Tresor schon.'],
    ['GITHUB_TOKEN', undefined],
  ])('the name "%s": %s', (name, error) => expect(nameError(name, 'TAKEN')?.de).toBe(error));

  it('values: required for a new entry, at least four characters when typed', () => {
    expect(valueError('', true)?.de).toBe('Füge den Wert ein, etwa den Token.');
    expect(valueError('', false)).toBeUndefined();
    expect(valueError('abc', false)?.de).toBe('Der Wert ist zu kurz, mindestens 4 Zeichen.');
    expect(valueError('abcd', true)).toBeUndefined();
  });
});

describe('vault page and dialog', () => {
  let cloud: FakeCloud;
  beforeEach(() => {
    localStorage.setItem('marn.session', 'tok');
    cloud = fakeCloud();
    vi.stubGlobal('fetch', cloud.fetch);
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  const state = (role: 'owner' | 'member', fields = {}) =>
    resetState({
      phase: 'ready',
      me: 'p1',
      people: [person('p1', 'Ada Lovelace', { role }), person('p2', 'Ben Berg')],
      workspace: { id: 'w1', name: 'Labor', timeZone: 'Europe/Berlin', ownerId: 'p9', role },
      bots: [withStatusText(bot('b1', { name: 'Nova' }))],
      ...fields,
    });

  it("another member's entry shows no menu to a member; an admin gets one", () => {
    state('member', { vault: [vaultEntry('v1', { name: 'BEN_TOKEN', createdBy: 'p2', ask: false })] });
    render(<VaultPage />);
    expect(screen.queryByRole('button', { name: 'BEN_TOKEN: mehr' })).toBeNull();
    expect(screen.getByText(/ohne Rückfrage · noch nie genutzt · angelegt von Ben/)).toBeTruthy();
    cleanup();
    state('owner', { vault: [vaultEntry('v1', { name: 'BEN_TOKEN', createdBy: 'p2' })] });
    render(<VaultPage />);
    expect(screen.getByRole('button', { name: 'BEN_TOKEN: mehr' })).toBeTruthy();
  });

  it.each([
    ['de', 'b1', 'zuletzt von Nova genutzt, vor 5 Minuten'],
    ['en', 'b1', 'last used by Nova 5 minutes ago'],
    ['de', 'gone', 'zuletzt genutzt, vor 5 Minuten'],
  ] as const)('last use in %s by %s reads by the relative last-seen rule', (lang, lastUsedBy, text) => {
    const lastUsedAt = new Date(Date.now() - 5 * 60_000).toISOString();
    state('owner', { lang, vault: [vaultEntry('v1', { lastUsedAt, lastUsedBy })] });
    render(<VaultPage />);
    expect(screen.getByText(new RegExp(text))).toBeTruthy();
  });

  it('a new entry starts with the only bot allowed, and a refused name is shown as taken', async () => {
    cloud.on('POST', '/api/vault', () => json({ error: 'name_taken', message: 'taken' }, 409));
    state('member');
    render(<EntryDialog onClose={() => {}} />);
    expect(screen.getByRole('switch', { name: 'Nova darf den Eintrag nutzen' }).getAttribute('aria-checked')).toBe('true');
    fireEvent.input(screen.getByLabelText('Name'), { target: { value: 'github token' } });
    expect(screen.getByRole('switch', { name: 'Nova darf GITHUB_TOKEN nutzen' })).toBeTruthy();
    fireEvent.input(screen.getByLabelText('Wert'), { target: { value: 'ghp_secret1' } });
    fireEvent.click(screen.getByRole('button', { name: 'In den Tresor legen' }));
    await screen.findByText('Diesen Namen gibt es im Tresor schon.');
  });

  it('editing with the value left empty sends no value; three typed characters are refused', async () => {
    const sent: unknown[] = [];
    cloud.on('PATCH', '/api/vault/v1', (init) => {
      sent.push(JSON.parse(String(init.body)));
      return json({ entry: vaultEntry('v1', { name: 'GH' }) });
    });
    state('owner');
    const closed = vi.fn();
    render(<EntryDialog entry={vaultEntry('v1', { name: 'GH', note: 'alt', botIds: [] })} onClose={closed} />);
    fireEvent.input(screen.getByLabelText('Neuer Wert'), { target: { value: 'abc' } });
    fireEvent.click(screen.getByRole('button', { name: 'Speichern' }));
    expect(screen.getByText('Der Wert ist zu kurz, mindestens 4 Zeichen.')).toBeTruthy();
    fireEvent.input(screen.getByLabelText('Neuer Wert'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Speichern' }));
    await vi.waitFor(() => expect(closed).toHaveBeenCalled());
    expect(sent).toEqual([{ note: 'alt', ask: true, botIds: [] }]);
  });
});
