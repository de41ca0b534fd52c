import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { resetState } from '../../core/store';
import { person, routine } from '../../core/test-fixtures';
import { MorePage } from './more-page';
import { peopleCount, vaultEntries } from './more-texts';

afterEach(cleanup);

describe('more page', () => {
  it('uses the singular for one', () => {
    expect(vaultEntries(1)).toEqual({ de: '1 Eintrag', en: '1 entry' });
    expect(vaultEntries(2)).toEqual({ de: '2 Einträge', en: '2 entries' });
    expect(peopleCount(1)).toEqual({ de: '1 Mensch', en: '1 person' });
  });

  it('has no workspace section with one workspace, and counts what each link leads to', () => {
    resetState({
      phase: 'ready',
      me: 'p1',
      people: [person('p1', 'Ada Lovelace', { role: 'admin' })],
      workspace: { id: 'w1', name: 'Labor', timeZone: 'Europe/Berlin', ownerId: 'p9', role: 'admin' },
      workspaces: [{ id: 'w1', name: 'Labor', role: 'admin' }],
      routines: [routine('r1', { enabled: true }), routine('r2', { enabled: false })],
    });
    render(<MorePage />);
    expect(screen.queryByRole('heading', { name: 'Workspaces' })).toBeNull();
    expect(screen.getByText('Labor · Admin')).toBeTruthy();
    expect(screen.getByRole('link', { name: /Routinen/ }).textContent).toContain('1 aktiv');
    expect(screen.getByRole('link', { name: /Team/ }).textContent).toContain('1 Mensch');
  });
});
