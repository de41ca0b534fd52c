import type { Role } from '@marn/contract';
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { withStatusText } from '../core/records';
import { getState, resetState } from '../core/store';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { bot, chat } from '../core/test-fixtures';
import type { Chat } from '../core/types';
import { DetailsPane } from './details-pane';

let cloud: FakeCloud;
// Grace started the group: she is its first member who is a person.
const group: Chat = { ...chat('g1', { kind: 'group', title: { de: 'Launch', en: 'Launch' }, members: ['b1', 'p2', 'p1'] }), unread: 0 };

function show(role: Role) {
  resetState({
    me: 'p1',
    workspace: { id: 'w1', name: 'W', timeZone: '', ownerId: 'p9', role },
    people: [
      { id: 'p1', name: 'Ada', email: '', initials: 'A', role },
      { id: 'p2', name: 'Grace', email: '', initials: 'G', role: 'member' },
    ],
    bots: [withStatusText(bot('b1', { name: 'Nova' }))],
    chats: [group],
  });
  render(<DetailsPane chat={group} bots={getState().bots} />);
}

beforeEach(() => {
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  history.replaceState(null, '', '/chat/g1');
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('group buttons', () => {
  it('a member who did not start the group may edit it but not delete it', () => {
    show('member');
    expect(screen.getByRole('button', { name: 'Gruppe bearbeiten' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Löschen' })).toBeNull();
  });

  it('an admin deletes after confirming, and the app moves home', async () => {
    cloud.on('DELETE', '/api/chats/g1', () => json({}));
    show('admin');
    fireEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    const dialog = screen.getByRole('alertdialog', { name: '„Launch“ löschen?' });
    expect(document.activeElement).toBe(dialog);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(cloud.requests()).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    fireEvent.click(screen.getByRole('button', { name: 'Gruppe löschen' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    await vi.waitFor(() => expect(location.pathname).toBe('/'));
    expect(cloud.requests()).toEqual(['DELETE /api/chats/g1']);
    expect(getState().chats).toEqual([]);
  });
});
