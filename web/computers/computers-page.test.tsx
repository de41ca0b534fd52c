import { cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { withStatusText } from '../core/records';
import { getState, resetState } from '../core/store';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { bot } from '../core/test-fixtures';
import { hideToast } from '../core/toast';
import { ComputersPage } from './computers-page';
import { isLocal, resetLocalRunners } from './local-runners';
import { fakeBridge, removeBridge, type FakeBridge } from './test-bridge';
import { computer } from './test-records';

let cloud: FakeCloud;

function show(fields: { role?: 'owner' | 'member'; me?: string } = {}) {
  resetState({
    lang: 'en',
    me: fields.me ?? 'p1',
    workspace: { id: 'w1', name: 'W', timeZone: '', ownerId: 'p9', role: fields.role ?? 'member' },
    computers: [
      computer('pc1', { name: 'Office PC', lastSeen: '2026-01-01T10:00:00Z' }),
      computer('pc2', { name: 'Server', status: 'online', createdBy: 'p2' }),
    ],
    bots: [withStatusText(bot('b1', { name: 'Nova', computerId: 'pc1' })), withStatusText(bot('b2', { name: 'Ada', computerId: 'pc1' }))],
  });
  render(<ComputersPage />);
}

const toastText = () => (getState().toast?.text as { en: string } | undefined)?.en;
const card = (name: string) => screen.getByText(name).closest('li')!;

function openRemoval(name: string) {
  fireEvent.click(within(card(name)).getByRole('button', { name: `More for ${name}` }));
  fireEvent.click(screen.getByRole('menuitem', { name: 'Remove' }));
  return screen.getByRole('alertdialog', { name: `Remove ${name}?` });
}

beforeEach(() => {
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  resetLocalRunners();
});
afterEach(() => {
  cleanup();
  hideToast();
  removeBridge();
  vi.unstubAllGlobals();
});

describe('in a browser', () => {
  it('shows the cards and counts, offers no local start and tells that the runner stops by itself', async () => {
    cloud.on('DELETE', '/api/computers/pc1', () => new Response(null, { status: 204 }));
    show();
    expect(screen.getByText('This is where your bots work: in Docker on your own devices. 1 of 2 connected.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Start here' })).toBeNull();
    expect(screen.getByText('Nova, Ada cannot run anything here right now. They keep working in the chat.')).toBeTruthy();
    expect(screen.getByRole('group', { name: 'Nova, Ada' })).toBeTruthy();
    // Only its creator or an admin manages a computer.
    expect(within(card('Server')).queryByRole('button', { name: 'More for Server' })).toBeNull();

    const dialog = openRemoval('Office PC');
    expect(dialog.textContent).toContain(
      'The key stops working, Nova, Ada loses the computer, and the runner stops. You delete the container and its working folder on the device yourself.',
    );
    fireEvent.click(within(dialog).getByRole('button', { name: 'Remove computer' }));
    await vi.waitFor(() => expect(toastText()).toBe('Computer removed. Its runner stops on its next call.'));
    expect(getState().computers.map((c) => c.id)).toEqual(['pc2']);
    expect(getState().bots.map((b) => b.computerId)).toEqual(['', '']);
  });

  it('shows the empty state without computers', () => {
    resetState({ lang: 'en', computers: [] });
    render(<ComputersPage />);
    expect(screen.getByText('This is where your bots work: in Docker on your own devices.')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'No computer connected yet' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Connect a first computer' })).toBeTruthy();
  });

  it('renames at once and puts the old name back when the cloud refuses', async () => {
    cloud.on('PATCH', '/api/computers/pc1', () => json({ error: 'forbidden', message: 'forbidden' }, 403));
    show();
    fireEvent.click(within(card('Office PC')).getByRole('button', { name: 'More for Office PC' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Rename' }));
    const field = screen.getByRole('textbox', { name: 'Name' }) as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect(field.maxLength).toBe(40);
    fireEvent.input(field, { target: { value: '  Laptop ' } });
    fireEvent.submit(field.form!);
    expect(getState().computers[0].name).toBe('Laptop');
    await vi.waitFor(() => expect(getState().computers[0].name).toBe('Office PC'));
    expect(toastText()).toBe('Not saved. You are not allowed to do that in this workspace.');
    expect(cloud.requests()).toEqual(['PATCH /api/computers/pc1']);
  });

  it('closes the rename form without a request for a blank name', () => {
    show();
    fireEvent.click(within(card('Office PC')).getByRole('button', { name: 'More for Office PC' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Rename' }));
    const field = screen.getByRole('textbox', { name: 'Name' }) as HTMLInputElement;
    fireEvent.input(field, { target: { value: '   ' } });
    fireEvent.submit(field.form!);
    expect(screen.queryByRole('textbox', { name: 'Name' })).toBeNull();
    expect(cloud.requests()).toEqual([]);
  });
});

describe('in the desktop program', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    bridge = fakeBridge();
    bridge.on('runner_local', () => [['pc1', 'exited']]);
  });

  it('asks for the local runners on opening and on every window focus', async () => {
    show();
    await vi.waitFor(() => expect(bridge.calls).toEqual(['runner_local']));
    expect(await screen.findByText(/^on this PC/)).toBeTruthy();
    window.dispatchEvent(new Event('focus'));
    await vi.waitFor(() => expect(bridge.calls).toEqual(['runner_local', 'runner_local']));
    cleanup();
    window.dispatchEvent(new Event('focus'));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(bridge.calls).toHaveLength(2);
  });

  it.each([
    [
      'a running engine resumes the runner',
      { engine: 'docker', running: true },
      ['runner_status', 'runner_resume {"computerId":"pc1"}', 'runner_local'],
      undefined,
    ],
    [
      'a stopped Podman is started first',
      { engine: 'podman', running: false },
      ['runner_status', 'runner_start_engine'],
      'Podman is starting. The runner follows by itself; if not, click "Start here" again.',
    ],
  ])('Start here: %s', async (_name, status, calls, toast) => {
    bridge.on('runner_status', () => status);
    show();
    const button = await screen.findByRole('button', { name: 'Start here' });
    bridge.calls.length = 0;
    fireEvent.click(button);
    await vi.waitFor(() => expect(bridge.calls).toEqual(calls));
    await vi.waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
    expect(toastText()).toBe(toast);
  });

  it('Start here shows the failure text of a stopped engine it cannot start', async () => {
    bridge.on('runner_status', () => ({ engine: 'docker', running: false }));
    bridge.on('runner_start_engine', () => {
      throw { code: 'start_manually', detail: '' };
    });
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Start here' }));
    await vi.waitFor(() => expect(toastText()).toBe('Start Docker yourself, on Linux for example with "sudo systemctl start docker".'));
  });

  it('removes the container of a local computer only after the cloud removed it', async () => {
    let refuse = true;
    cloud.on('DELETE', '/api/computers/pc1', () => (refuse ? json({ error: 'internal', message: 'internal' }, 500) : new Response(null, { status: 204 })));
    show();
    await vi.waitFor(() => expect(isLocal('pc1')).toBe(true));
    let dialog = openRemoval('Office PC');
    expect(dialog.textContent).toContain('and the app removes the container on this PC. The working folder stays in Docker (volume marn-work-pc1).');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Remove computer' }));
    await vi.waitFor(() => expect(toastText()).toMatch(/^The computer was not removed\./));
    expect(bridge.calls).not.toContain('runner_remove {"computerId":"pc1"}');

    refuse = false;
    bridge.on('runner_remove', () => {
      throw { code: 'no_engine' };
    });
    dialog = openRemoval('Office PC');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Remove computer' }));
    await vi.waitFor(() => expect(bridge.calls.slice(-2)).toEqual(['runner_remove {"computerId":"pc1"}', 'runner_local']));
    expect(toastText()).toBe('Computer removed. Its runner stops on its next call.');
  });

  it('a phone never calls a runner command', async () => {
    vi.stubGlobal('navigator', { ...navigator, userAgent: 'Mozilla/5.0 (Linux; ANDROID 14) Mobile' });
    show();
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(bridge.calls).toEqual([]);
  });
});
