import { spawnSync } from 'node:child_process';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { upsertComputer } from '../core/reducers';
import { getState, resetState } from '../core/store';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { hideToast } from '../core/toast';
import { ConnectSheet } from './connect-sheet';
import { nodeCommand } from './staged-script';
import { isConnected, type Pending } from './use-connect';
import { ENGINE_POLL_MS } from './engine-poll';
import { resetLocalRunners } from './local-runners';
import { resetRunnerStates, runnerState, watchedComputers } from './runner-state';
import { deferred, fakeBridge, removeBridge, type FakeBridge } from './test-bridge';
import { computer } from './test-records';

const KEY = `mrn_${'k'.repeat(43)}`;
const commands = {
  url: 'http://127.0.0.1:8787',
  serverReachable: false,
  server: '',
  build: 'docker build -t ulvarion-marn-runner runner',
  docker: `docker run -d -e MARN_RUNNER_TOKEN=${KEY} ulvarion-marn-runner`,
  node: `MARN_URL=http://127.0.0.1:8787 MARN_RUNNER_TOKEN=${KEY} node runner/runner.mjs`,
};

let cloud: FakeCloud;
let onClose: ReturnType<typeof vi.fn<() => void>>;
const toastText = () => (getState().toast?.text as { en: string } | undefined)?.en;

function phoneScreen(phone: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: phone && query.includes('coarse'), addEventListener() {}, removeEventListener() {} }));
}

function open(target?: ReturnType<typeof computer>) {
  onClose = vi.fn<() => void>();
  return render(<ConnectSheet computer={target} onClose={onClose} />);
}

async function createComputer(name = 'Office PC') {
  fireEvent.input(screen.getByRole('textbox', { name: 'Name for this computer' }), { target: { value: `  ${name} ` } });
  fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
  await screen.findByRole('radiogroup', { name: 'Where the runner runs' });
}

beforeEach(() => {
  resetState({ lang: 'en', me: 'p1' });
  resetRunnerStates();
  resetLocalRunners();
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  phoneScreen(false);
  cloud.on('POST', '/api/computers', (init) => {
    const { name } = JSON.parse(String(init.body));
    return json({ computer: computer('pc9', { name }), token: KEY, commands });
  });
});
afterEach(() => {
  cleanup();
  hideToast();
  removeBridge();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('connected', () => {
  const since = Date.parse('2026-03-10T12:00:00Z');
  const pending: Pending = { id: 'pc9', name: 'x', token: KEY, commands, since };
  const at = (ms: number) => new Date(since + ms).toISOString();
  it.each([
    ['online, seen 3 s before the key', computer('pc9', { status: 'online', lastSeen: at(-3000) }), true],
    ['online, seen after the key', computer('pc9', { status: 'online', lastSeen: at(1000) }), true],
    ['online, seen an hour before the key', computer('pc9', { status: 'online', lastSeen: at(-3_600_000) }), false],
    ['offline, seen just now', computer('pc9', { status: 'offline', lastSeen: at(1000) }), false],
    ['online, never seen', computer('pc9', { status: 'online', lastSeen: null }), false],
  ])('%s', (_name, record, expected) => {
    expect(isConnected(pending, record)).toBe(expected);
  });
  it('needs a pending connection and its computer', () => {
    expect(isConnected(null, computer('pc9', { status: 'online', lastSeen: at(0) }))).toBe(false);
    expect(isConnected(pending, undefined)).toBe(false);
  });
});

describe('nodeCommand', () => {
  it.each([
    [
      'with a staged script',
      '/home/ada/.cache/marn/runner.mjs',
      `MARN_URL=http://127.0.0.1:8787 MARN_RUNNER_TOKEN=${KEY} node "/home/ada/.cache/marn/runner.mjs"`,
    ],
    ['without one', null, commands.node],
    ['with $& in the path', '/home/a$&b/runner.mjs', `MARN_URL=http://127.0.0.1:8787 MARN_RUNNER_TOKEN=${KEY} node '/home/a$&b/runner.mjs'`],
    [
      "with the shell's own characters",
      `/home/x"\`!'y/runner.mjs`,
      `MARN_URL=http://127.0.0.1:8787 MARN_RUNNER_TOKEN=${KEY} node '/home/x"\`!'\\''y/runner.mjs'`,
    ],
  ])('%s', (_name, script, command) => {
    expect(nodeCommand(commands.node, script)).toBe(command);
  });

  it('a path in single quotes reads back as itself in a shell', () => {
    const path = `/home/a$&b "c" \`d\` \\e !f 'g'/runner.mjs`;
    const echoed = spawnSync('/bin/sh', ['-c', `printf %s ${nodeCommand('node runner/runner.mjs', path).slice('node '.length)}`], { encoding: 'utf8' });
    expect(echoed.stdout).toBe(path);
  });
});

describe('in a browser', () => {
  it('creates the computer and offers the commands by hand; copy marks only the last box copied', async () => {
    const written: string[] = [];
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: async (text: string) => void written.push(text) } });
    open();
    expect(screen.getByRole('dialog', { name: 'Connect a computer' })).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Continue' }) as HTMLButtonElement).disabled).toBe(true);
    await createComputer();
    expect(JSON.parse(String(cloud.fetch.mock.calls[0][1]?.body))).toEqual({ name: 'Office PC' });
    expect(getState().computers.map((c) => c.name)).toEqual(['Office PC']);
    expect(watchedComputers.has('pc9')).toBe(true);
    expect(screen.getByRole('radio', { name: 'By hand' }).getAttribute('aria-checked')).toBe('true');
    expect(screen.queryByRole('radio', { name: 'This PC' })).toBeNull();
    expect(screen.getByText(/The key is in the command and is shown only this once/)).toBeTruthy();

    const copyButtons = () => screen.getAllByRole('button', { name: /^Cop/ });
    fireEvent.click(copyButtons()[0]);
    await vi.waitFor(() => expect(copyButtons().map((b) => b.textContent)).toEqual(['Copied', 'Copy']));
    fireEvent.click(copyButtons()[1]);
    await vi.waitFor(() => expect(copyButtons().map((b) => b.textContent)).toEqual(['Copy', 'Copied']));
    expect(written).toEqual([commands.build, commands.docker]);

    fireEvent.click(screen.getByRole('button', { name: 'Start without Docker (Node.js)' }));
    expect(screen.getByText(commands.node)).toBeTruthy();
    expect(screen.getByRole('radio', { name: 'By hand' }).getAttribute('aria-checked')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Back to Docker' }));
    expect(screen.getByText(commands.docker)).toBeTruthy();

    fireEvent.click(screen.getByRole('radio', { name: 'Another computer' }));
    expect(
      screen.getByText(
        'This Marn Cloud runs on a single computer only (http://127.0.0.1:8787). Other computers cannot reach it: set the runner up on the computer it runs on, under "By hand".',
      ),
    ).toBeTruthy();

    act(() => upsertComputer(computer('pc9', { name: 'Office PC', status: 'online', lastSeen: new Date().toISOString() })));
    expect(screen.getByText('Connected.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(onClose).toHaveBeenCalled();
  });

  it('opens on a phone in the mode for another computer, with the phone notice', async () => {
    phoneScreen(true);
    open();
    await createComputer();
    expect(screen.getByRole('radio', { name: 'Another computer' }).getAttribute('aria-checked')).toBe('true');
    expect(screen.getByText(/A phone cannot be the computer itself/)).toBeTruthy();
  });

  it('keeps the form when the computer is not created', async () => {
    cloud.on('POST', '/api/computers', () => json({ error: 'limit_reached', message: 'Too many computers.' }, 409));
    open();
    fireEvent.input(screen.getByRole('textbox', { name: 'Name for this computer' }), { target: { value: 'Laptop' } });
    fireEvent.submit(screen.getByRole('textbox', { name: 'Name for this computer' }).closest('form')!);
    await vi.waitFor(() => expect(toastText()).toBe('The computer was not created. Too many computers.'));
    expect((screen.getByRole('textbox', { name: 'Name for this computer' }) as HTMLInputElement).value).toBe('Laptop');
  });

  it('a new key for a computer: the spinner, then the commands; a refused key closes the sheet', async () => {
    cloud.on('POST', '/api/computers/pc1/token', () => json({ token: KEY, commands }));
    open(computer('pc1', { name: 'Laptop' }));
    expect(screen.getByRole('dialog', { name: 'New key for Laptop' })).toBeTruthy();
    expect(screen.getByText('Creating the key …')).toBeTruthy();
    expect(await screen.findByText(commands.docker)).toBeTruthy();
    cleanup();

    cloud.on('POST', '/api/computers/pc1/token', () => json({ error: 'forbidden', message: 'forbidden' }, 403));
    open(computer('pc1', { name: 'Laptop' }));
    await vi.waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(toastText()).toBe('No new key. You are not allowed to do that in this workspace.');
  });

  it('a new key refused after the sheet closed still says so', async () => {
    const answer = deferred<Response>();
    cloud.on('POST', '/api/computers/pc1/token', () => answer.promise);
    open(computer('pc1', { name: 'Laptop' }));
    cleanup();
    answer.resolve(json({ error: 'failed', message: 'failed' }, 500));
    await vi.waitFor(() => expect(toastText()).toMatch(/^No new key\./));
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('in the desktop program', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    bridge = fakeBridge();
  });

  it('asks for the engine at once, then every 3.5 s, never twice at a time, and stops on close', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    let answer = deferred();
    bridge.on('runner_status', () => answer.promise);
    open();
    await createComputer();
    const asked = () => bridge.calls.filter((c) => c === 'runner_status').length;
    await vi.waitFor(() => expect(asked()).toBe(1));
    expect(screen.getByText('Looking for Docker')).toBeTruthy();
    vi.advanceTimersByTime(ENGINE_POLL_MS * 3);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(asked()).toBe(1);
    answer.resolve({ engine: 'docker', installed: false, running: false, version: null });
    expect(await screen.findByText('Docker is missing on this PC')).toBeTruthy();
    answer = deferred();
    vi.advanceTimersByTime(ENGINE_POLL_MS);
    await vi.waitFor(() => expect(asked()).toBe(2));
    cleanup();
    vi.advanceTimersByTime(ENGINE_POLL_MS * 3);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(asked()).toBe(2);
  });

  it('Start Docker: the starting title until the answer, then the manual start text and the button again', async () => {
    bridge.on('runner_status', () => ({ engine: 'docker', installed: true, running: false, version: null }));
    const started = deferred();
    bridge.on('runner_start_engine', () => started.promise);
    open();
    await createComputer();
    fireEvent.click(await screen.findByRole('button', { name: 'Start Docker' }));
    const starting = screen.getByRole('button', { name: 'Docker is starting' }) as HTMLButtonElement;
    expect(starting.disabled).toBe(true);
    expect(screen.getByText('Docker is starting, usually in under a minute. This continues by itself.')).toBeTruthy();
    await vi.waitFor(() => expect(bridge.calls).toContain('runner_start_engine'));
    started.reject({ code: 'start_manually', detail: '' });
    expect(await screen.findByText('Start Docker yourself, on Linux for example with "sudo systemctl start docker".')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Start Docker' })).toBeTruthy();
  });

  it.each([
    ['5.4.2', 'Podman 5.4.2 is running'],
    [undefined, 'Podman is running'],
    ['', 'Podman is running'],
  ])('the engine with the version %j reads %j', async (version, line) => {
    bridge.on('runner_status', () => ({ engine: 'podman', installed: true, running: true, version }));
    open();
    await createComputer();
    expect(await screen.findByText(line, { normalizer: (text) => text })).toBeTruthy();
  });

  it('sets up this PC: build progress, started, and connected when the runner reports in', async () => {
    bridge.on('runner_status', () => ({ engine: 'podman', installed: true, running: true, version: '5.4.2' }));
    const build = deferred<boolean>();
    bridge.on('runner_build', () => build.promise);
    open();
    await createComputer();
    expect(await screen.findByText('Podman 5.4.2 is running')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Set up on this PC' }));
    await vi.waitFor(() => expect(bridge.calls).toContain('runner_build {"computerId":"pc9"}'));
    act(() => bridge.emit('marn://runner-log', { computerId: 'pc9', line: 'STEP 2/6: RUN apk add chromium' }));
    expect(screen.getByText('Building the runner, step 2 of 6. You can close this window, it keeps going.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Setting up' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Continue in background' })).toBeTruthy();
    expect(screen.getByText('Building the runner.')).toBeTruthy();

    build.resolve(false);
    await vi.waitFor(() => expect(runnerState('pc9')?.phase).toBe('done'));
    expect(screen.getByText('Started; it was built already. It starts with the PC by itself.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Waiting for the runner' })).toBeTruthy();
    expect(bridge.calls).toContain(`runner_start {"computerId":"pc9","token":"${KEY}","url":"http://127.0.0.1:8787"}`);
    // Watched: the sheet shows the outcome, so no toast.
    expect(toastText()).toBeUndefined();

    act(() => upsertComputer(computer('pc9', { status: 'online', lastSeen: new Date().toISOString() })));
    expect(screen.getByRole('button', { name: 'Done' })).toBeTruthy();
    expect(within(screen.getByRole('dialog')).getByText('Connected')).toBeTruthy();
    cleanup();
    expect(runnerState('pc9')).toBeUndefined();
    expect(watchedComputers.size).toBe(0);
  });

  it('a failed build shows its text with the output under the disclosure, and offers to try again', async () => {
    bridge.on('runner_status', () => ({ engine: 'docker', installed: true, running: true, version: '27.1' }));
    bridge.on('runner_build', () => {
      throw { code: 'build_failed', detail: 'E: Unable to fetch some archives' };
    });
    open();
    await createComputer();
    await screen.findByText('Docker 27.1 is running');
    fireEvent.click(screen.getByRole('button', { name: 'Set up on this PC' }));
    expect(await screen.findByRole('button', { name: 'Try again' })).toBeTruthy();
    expect(screen.getAllByText(/Docker could not build the runner/)).toHaveLength(2);
    expect(screen.getByText('Docker output').closest('details')?.open).toBe(false);
    expect(screen.getByText('E: Unable to fetch some archives')).toBeTruthy();
  });

  it('a flow left running goes on when the sheet closes, and then toasts its outcome', async () => {
    bridge.on('runner_status', () => ({ engine: 'docker', installed: true, running: true, version: '27.1' }));
    const build = deferred<boolean>();
    bridge.on('runner_build', () => build.promise);
    open();
    await createComputer();
    await screen.findByText('Docker 27.1 is running');
    fireEvent.click(screen.getByRole('button', { name: 'Set up on this PC' }));
    await vi.waitFor(() => expect(runnerState('pc9')?.phase).toBe('build'));
    cleanup();
    expect(runnerState('pc9')?.phase).toBe('build');
    build.resolve(true);
    await vi.waitFor(() => expect(toastText()).toBe('The runner of "Office PC" runs on this PC.'));
  });

  it('names the staged script in the Node.js command, asking for it once', async () => {
    bridge.on('runner_status', () => ({ engine: 'docker', installed: true, running: true, version: '27.1' }));
    bridge.on('runner_node_script', () => '/home/ada/.cache/ulvarion-marn/runner/runner.mjs');
    open();
    await createComputer();
    fireEvent.click(screen.getByRole('radio', { name: 'By hand' }));
    fireEvent.click(screen.getByRole('button', { name: 'Start without Docker (Node.js)' }));
    expect(
      await screen.findByText(`MARN_URL=http://127.0.0.1:8787 MARN_RUNNER_TOKEN=${KEY} node "/home/ada/.cache/ulvarion-marn/runner/runner.mjs"`),
    ).toBeTruthy();
    expect(screen.getByText(/In a terminal on this PC, with Node.js 22 installed/)).toBeTruthy();
    expect(screen.getByText('/home/ada/.cache/ulvarion-marn/runner').closest('p')?.textContent).toBe(
      'On this PC the runner files are in /home/ada/.cache/ulvarion-marn/runner',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Back to Docker' }));
    fireEvent.click(screen.getByRole('button', { name: 'Start without Docker (Node.js)' }));
    expect(bridge.calls.filter((c) => c === 'runner_node_script')).toHaveLength(1);
  });
});
