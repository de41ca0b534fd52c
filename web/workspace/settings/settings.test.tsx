import { cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getState, resetState } from '../../core/store';
import { fakeCloud, json, type FakeCloud } from '../../core/test-cloud';
import { person } from '../../core/test-fixtures';
import { SettingsPage } from './settings-page';
import { timeZoneOptions, zoneLabel } from './time-zones';

describe('time zones', () => {
  it('lists the runtime zones, with the current one first when the runtime lacks it', () => {
    expect(timeZoneOptions('Europe/Berlin', () => ['Asia/Tokyo', 'Europe/Berlin'])).toEqual(['Asia/Tokyo', 'Europe/Berlin']);
    expect(timeZoneOptions('Etc/Unknown', () => ['Asia/Tokyo'])).toEqual(['Etc/Unknown', 'Asia/Tokyo']);
    expect(
      timeZoneOptions('Europe/Berlin', () => {
        throw new RangeError('none');
      }),
    ).toEqual(['Europe/Berlin']);
    expect(zoneLabel('America/Port_of_Spain')).toBe('America/Port of Spain');
  });
});

describe('settings page', () => {
  let cloud: FakeCloud;
  beforeEach(() => {
    localStorage.setItem('marn.session', 'tok');
    cloud = fakeCloud();
    vi.stubGlobal('fetch', cloud.fetch);
    history.replaceState(null, '', '/settings');
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  function show(role: 'owner' | 'member', fields = {}) {
    resetState({
      phase: 'ready',
      me: 'p1',
      people: [person('p1', 'Ada Lovelace', { role, email: 'ada@example.org' })],
      workspace: { id: 'w1', name: 'Labor', timeZone: 'Etc/Unknown', ownerId: 'p1', role },
      workspaces: [{ id: 'w1', name: 'Labor', role }],
      ...fields,
    });
    render(<SettingsPage />);
  }

  it('a name that differs only by surrounding spaces cannot be saved; a new one is saved trimmed', async () => {
    const sent: unknown[] = [];
    cloud.on('PATCH', '/api/workspace', (init) => {
      sent.push(JSON.parse(String(init.body)));
      return new Response(null, { status: 204 });
    });
    show('owner');
    const field = screen.getByLabelText('Name des Workspaces');
    const save = within(screen.getByRole('region', { name: 'Workspace' })).getByRole('button', { name: 'Speichern' }) as HTMLButtonElement;
    fireEvent.input(field, { target: { value: '  Labor ' } });
    expect(save.disabled).toBe(true);
    fireEvent.input(field, { target: { value: ' Werkstatt ' } });
    fireEvent.click(save);
    await vi.waitFor(() => expect(getState().workspaces[0].name).toBe('Werkstatt'));
    expect(sent).toEqual([{ name: 'Werkstatt' }]);
    expect(getState().workspace?.name).toBe('Werkstatt');
    expect(getState().toast?.text).toEqual({ de: 'Name gespeichert.', en: 'Name saved.' });
  });

  it('shows an unlisted zone as the first option; members see the fields disabled with a hint', () => {
    show('member');
    const zone = screen.getByLabelText('Zeitzone') as HTMLSelectElement;
    expect(zone.options[0].value).toBe('Etc/Unknown');
    expect(zone.disabled).toBe(true);
    expect((screen.getByLabelText('Name des Workspaces') as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText('Ändern können Inhaber und Admins.')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Workspace' })).queryByRole('button', { name: 'Speichern' })).toBeNull();
  });

  it('a refused zone change shows the previous zone again', async () => {
    cloud.on('PATCH', '/api/workspace', () => json({ error: 'invalid', message: 'invalid' }, 400));
    show('owner', { workspace: { id: 'w1', name: 'Labor', timeZone: 'Europe/Berlin', ownerId: 'p1', role: 'owner' } });
    const zone = screen.getByLabelText('Zeitzone') as HTMLSelectElement;
    fireEvent.change(zone, { target: { value: 'Asia/Tokyo' } });
    await vi.waitFor(() => expect(getState().toast).not.toBeNull());
    expect(zone.value).toBe('Europe/Berlin');
    expect(getState().workspace?.timeZone).toBe('Europe/Berlin');
  });

  it('a refused change of the bots switch puts it back', async () => {
    cloud.on('PATCH', '/api/me', () => json({ error: 'failed', message: 'failed' }, 500));
    show('member', { botsUseHub: false, hubWrite: false });
    const toggle = screen.getByRole('switch', { name: 'Bots dürfen dein Ulvarion-Konto nutzen' });
    fireEvent.click(toggle);
    expect(getState().botsUseHub).toBe(true);
    await vi.waitFor(() => expect(getState().botsUseHub).toBe(false));
    expect(toggle.getAttribute('aria-checked')).toBe('false');
  });

  it('notifications start off; turning them on asks the system first', async () => {
    const ask = vi.fn(async () => 'granted' as const);
    vi.stubGlobal(
      'Notification',
      Object.assign(function Notification() {}, { permission: 'default', requestPermission: ask }),
    );
    show('member');
    const toggle = screen.getByRole('switch', { name: 'Benachrichtigungen' });
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    fireEvent.click(toggle);
    await vi.waitFor(() => expect(toggle.getAttribute('aria-checked')).toBe('true'));
    expect(ask).toHaveBeenCalledOnce();
    localStorage.clear();
  });
});
