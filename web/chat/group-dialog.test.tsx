import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { withStatusText } from '../core/records';
import { resetState } from '../core/store';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { bot, chat } from '../core/test-fixtures';
import type { Chat } from '../core/types';
import { GroupDialog } from './group-dialog';

let cloud: FakeCloud;
const group: Chat = {
  ...chat('g1', { kind: 'group', title: { de: 'Launch', en: 'Launch' }, topic: { de: 'März', en: 'March' }, members: ['p1', 'b2'] }),
  unread: 0,
};

beforeEach(() => {
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  resetState({
    me: 'p1',
    people: [
      { id: 'p1', name: 'Ada', email: '', initials: 'A', role: 'owner' },
      { id: 'p2', name: 'Grace', email: '', initials: 'G', role: 'member' },
    ],
    bots: [withStatusText(bot('b1', { name: 'Nova', role: { de: 'Entwicklung', en: 'Engineering' } })), withStatusText(bot('b2', { name: 'Kim' }))],
    chats: [group],
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const bodies = () => cloud.fetch.mock.calls.map(([, init]) => JSON.parse(String(init?.body)));
const saveButton = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('group dialog', () => {
  it('cannot save a blank name; saves a new group trimmed, bots in ticking order, without an empty topic', async () => {
    cloud.on('POST', '/api/chats', () => json({ chat: { ...group, id: 'g2' } }));
    const created = vi.fn();
    const closed = vi.fn();
    render(<GroupDialog onClose={closed} onCreated={created} />);
    expect(screen.getByText('Alle 2 Menschen im Workspace sehen die Gruppe.')).toBeTruthy();
    fireEvent.input(screen.getByLabelText('Name'), { target: { value: '   ' } });
    expect(saveButton('Gruppe anlegen').disabled).toBe(true);
    fireEvent.input(screen.getByLabelText('Name'), { target: { value: '  Release  ' } });
    fireEvent.click(screen.getByRole('checkbox', { name: /Kim/ }));
    fireEvent.click(screen.getByRole('checkbox', { name: /Nova/ }));
    fireEvent.click(saveButton('Gruppe anlegen'));
    await vi.waitFor(() => expect(created).toHaveBeenCalledWith('g2'));
    expect(closed).toHaveBeenCalled();
    expect(bodies()).toEqual([{ title: 'Release', bots: ['b2', 'b1'] }]);
  });

  it('edits an existing group with its fields filled; clearing the topic sends it empty', async () => {
    cloud.on('PATCH', '/api/chats/g1', () => json({ chat: group }));
    const closed = vi.fn();
    render(<GroupDialog chat={group} onClose={closed} />);
    expect(screen.getByRole('dialog', { name: 'Gruppe bearbeiten' })).toBeTruthy();
    expect((screen.getByLabelText('Name') as HTMLInputElement).value).toBe('Launch');
    expect((screen.getByRole('checkbox', { name: /Kim/ }) as HTMLInputElement).checked).toBe(true);
    fireEvent.input(screen.getByLabelText('Worum es geht'), { target: { value: '  ' } });
    fireEvent.click(saveButton('Speichern'));
    await vi.waitFor(() => expect(closed).toHaveBeenCalled());
    expect(bodies()).toEqual([{ title: 'Launch', topic: '', bots: ['b2'] }]);
  });

  it('stays open with its fields when saving fails', async () => {
    cloud.on('POST', '/api/chats', () => json({ error: { code: 'failed', message: 'failed' } }, 500));
    const closed = vi.fn();
    render(<GroupDialog onClose={closed} />);
    fireEvent.input(screen.getByLabelText('Name'), { target: { value: 'Release' } });
    fireEvent.click(saveButton('Gruppe anlegen'));
    await vi.waitFor(() => expect(saveButton('Gruppe anlegen').disabled).toBe(false));
    expect(closed).not.toHaveBeenCalled();
    expect((screen.getByLabelText('Name') as HTMLInputElement).value).toBe('Release');
  });
});
