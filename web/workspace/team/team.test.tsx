import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetState, getState, type State } from '../../core/store';
import { fakeCloud, json, type FakeCloud } from '../../core/test-cloud';
import { person } from '../../core/test-fixtures';
import { changeRole } from '../actions';
import { TeamPage } from './team-page';
import { expiryText, mayManage, normalizedCode, teamSubtitle } from './team-texts';

const HOUR = 3600_000;
const NOW = Date.parse('2026-03-01T12:00:00Z');

describe('team rules', () => {
  it.each([
    ['owner', 'admin', true],
    ['owner', 'member', true],
    ['admin', 'member', true],
    ['admin', 'admin', false],
    ['admin', 'owner', false],
    ['member', 'member', false],
    ['member', 'admin', false],
  ])('%s manages %s: %s', (actor, target, allowed) => {
    expect(mayManage({ id: 'p1', role: actor }, { id: 'p2', role: target })).toBe(allowed);
  });

  it('nobody manages themselves from the role menu', () => expect(mayManage({ id: 'p1', role: 'owner' }, { id: 'p1', role: 'member' })).toBe(false));

  it.each([
    [20, 'läuft heute ab', 'expires today'],
    [24, 'läuft heute ab', 'expires today'],
    [30, 'noch 2 Tage gültig', 'valid for 2 more days'],
    [7 * 24, 'noch 7 Tage gültig', 'valid for 7 more days'],
    [-5, 'läuft heute ab', 'expires today'],
  ])('an invite expiring in %i hours reads "%s"', (hours, de, en) => {
    expect(expiryText(new Date(NOW + hours * HOUR).toISOString(), NOW)).toEqual({ de, en });
  });

  it('counts people and bots in the subtitle', () => {
    expect(teamSubtitle(1, 1).de).toBe('Ein Mensch arbeitet hier mit einem Bot. Bots gehören dem Workspace, nicht einer Person.');
    expect(teamSubtitle(3, 2).en).toBe('3 people work here with 2 bots. Bots belong to the workspace, not to one person.');
  });

  it.each([
    ['  marn-ab2c-def3-gh4k \n', 'MARN-AB2C-DEF3-GH4K'],
    ['MARN AB2C DEF3 GH4K', 'MARN-AB2C-DEF3-GH4K'],
    ['marnab2cdef3gh4k', 'MARN-AB2C-DEF3-GH4K'],
    ['MARN - AB2C - DEF3 - GH4K', 'MARN-AB2C-DEF3-GH4K'],
    ['ab2c-def3-gh4k', 'AB2C-DEF3-GH4K'],
    ['MARN–AB2C–DEF3–GH4K', 'MARN-AB2C-DEF3-GH4K'],
    [' other code ', 'OTHER CODE'],
    ['marn-ab2c-def3', 'MARN-AB2C-DEF3'],
  ])('sends the typed code %j as %j', (typed, sent) => expect(normalizedCode(typed)).toBe(sent));
});

describe('team page', () => {
  let cloud: FakeCloud;
  const people = [person('p1', 'Olga Owner', { role: 'owner' }), person('p2', 'Adam Admin', { role: 'admin' }), person('p3', 'Mia Member', { role: 'member' })];

  beforeEach(() => {
    localStorage.setItem('marn.session', 'tok');
    cloud = fakeCloud();
    vi.stubGlobal('fetch', cloud.fetch);
    history.replaceState(null, '', '/team');
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  function show(me: string, fields: Partial<State> = {}) {
    const role = people.find((p) => p.id === me)!.role;
    resetState({
      phase: 'ready',
      me,
      people,
      workspace: { id: 'w1', name: 'Labor', timeZone: 'Europe/Berlin', ownerId: 'p1', role },
      invites: [{ id: 'i1', hint: 'MARN-AB2C-····-····', role: 'admin', invitedBy: 'p9', expiresAt: new Date(Date.now() + 30 * HOUR).toISOString() }],
      ...fields,
    });
    render(<TeamPage />);
  }

  const roleMenus = () => screen.queryAllByRole('button', { name: /^Rolle von/ }).map((b) => b.getAttribute('aria-label'));

  it('a member sees no role menus, no invites and no invite button, and may leave', () => {
    show('p3');
    expect(roleMenus()).toEqual([]);
    expect(screen.queryByText('Offene Einladungen')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Einladen' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Workspace verlassen' })).toBeTruthy();
    expect(screen.getByText('Mia Member (du)')).toBeTruthy();
  });

  it('an admin manages members only; the owner manages everyone else and cannot leave', () => {
    show('p2');
    expect(roleMenus()).toEqual(['Rolle von Mia Member ändern: Mitglied']);
    cleanup();
    show('p1');
    expect(roleMenus()).toEqual(['Rolle von Adam Admin ändern: Admin', 'Rolle von Mia Member ändern: Mitglied']);
    expect(screen.queryByRole('button', { name: 'Workspace verlassen' })).toBeNull();
    expect(screen.getByText('Admin · von ? · noch 2 Tage gültig')).toBeTruthy();
  });

  it('the join dialog sends the code trimmed and in capitals and shows a refusal in place', async () => {
    const sent: unknown[] = [];
    cloud.on('POST', '/api/invites/join', (init) => {
      sent.push(JSON.parse(String(init.body)));
      return json({ error: 'invalid_code', message: 'no' }, 400);
    });
    history.replaceState(null, '', '/team?join=1');
    show('p3');
    fireEvent.input(screen.getByLabelText('Einladungscode'), { target: { value: '  marn-ab2c-def3-gh4k ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Beitreten' }));
    await screen.findByText('Dieser Code ist ungültig, abgelaufen oder wurde schon benutzt.');
    expect(sent).toEqual([{ code: 'MARN-AB2C-DEF3-GH4K' }]);
    expect((screen.getByLabelText('Einladungscode') as HTMLInputElement).value).toBe('  marn-ab2c-def3-gh4k ');
  });

  it('a refused role change puts the old role back and says why', async () => {
    cloud.on('PATCH', '/api/members/p3', () => json({ error: 'forbidden', message: 'Only owners and admins can do that.' }, 403));
    show('p1');
    await changeRole(people[2], 'admin');
    await waitFor(() => expect(getState().people.find((p) => p.id === 'p3')?.role).toBe('member'));
    expect(getState().toast?.text).toEqual({
      de: 'Die Rolle wurde nicht geändert. Only owners and admins can do that.',
      en: 'The role was not changed. Only owners and admins can do that.',
    });
  });
});
