import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getState, resetState } from '../core/store';
import { hideToast } from '../core/toast';
import { LINE_FLUSH_MS, startRunnerFlow } from './runner-flow';
import { forgetRunnerState, resetRunnerStates, runnerState, watchedComputers } from './runner-state';
import { deferred, fakeBridge, removeBridge, type FakeBridge } from './test-bridge';

let bridge: FakeBridge;
const target = { computerId: 'pc1', name: 'Büro-PC', token: 'mrn_key', url: 'http://127.0.0.1:8787' };
const toastText = () => getState().toast?.text;
const log = (line: string, computerId = 'pc1') => bridge.emit('marn://runner-log', { computerId, line });

beforeEach(() => {
  resetState({ lang: 'en' });
  resetRunnerStates();
  bridge = fakeBridge();
  bridge.on('runner_local', () => [['pc1', 'running']]);
});
afterEach(() => {
  hideToast();
  removeBridge();
  vi.useRealTimers();
});

describe('the runner flow', () => {
  it('builds, starts with the key and the cloud address, refreshes the local list and toasts', async () => {
    bridge.on('runner_build', () => true);
    await startRunnerFlow(target);
    expect(bridge.calls).toEqual([
      'runner_build {"computerId":"pc1"}',
      'runner_start {"computerId":"pc1","token":"mrn_key","url":"http://127.0.0.1:8787"}',
      'runner_local',
    ]);
    expect(runnerState('pc1')).toEqual({ phase: 'done', built: true });
    expect(toastText()).toEqual({ de: 'Der Runner von „Büro-PC“ läuft auf diesem PC.', en: 'The runner of "Büro-PC" runs on this PC.' });
    expect(bridge.listeners('marn://runner-log')).toBe(0);
  });

  it('runs one build when started twice quickly', async () => {
    const build = deferred<boolean>();
    bridge.on('runner_build', () => build.promise);
    const first = startRunnerFlow(target);
    const second = startRunnerFlow(target);
    await second;
    build.resolve(false);
    await first;
    expect(bridge.calls.filter((c) => c.startsWith('runner_build'))).toHaveLength(1);
    expect(runnerState('pc1')).toEqual({ phase: 'done', built: false });
  });

  it('shows a new step at once and the latest line at most every 200 ms; lines of other computers change nothing', async () => {
    vi.useFakeTimers();
    const build = deferred<boolean>();
    bridge.on('runner_build', () => build.promise);
    const flow = startRunnerFlow(target);
    await vi.waitFor(() => expect(bridge.calls).toHaveLength(1));

    log('#5 [1/4] FROM node:22-slim');
    expect(runnerState('pc1')).toEqual({ phase: 'build', step: [1, 4] });
    log('#5 resolve docker.io/library/node 0.1s');
    log('#9 [2/4] RUN apt-get install chromium', 'pc2');
    log('#6 [2/4] RUN apt-get install chromium');
    expect(runnerState('pc1')).toEqual({ phase: 'build', step: [2, 4] });
    log('#6 0.4 Reading package lists...');
    expect(runnerState('pc1')?.line).toBeUndefined();

    vi.advanceTimersByTime(LINE_FLUSH_MS);
    expect(runnerState('pc1')).toEqual({ phase: 'build', step: [2, 4], line: '#6 0.4 Reading package lists...' });
    log('#6 DONE 12.0s');
    vi.advanceTimersByTime(LINE_FLUSH_MS - 1);
    expect(runnerState('pc1')?.line).toBe('#6 0.4 Reading package lists...');
    vi.advanceTimersByTime(1);
    expect(runnerState('pc1')).toEqual({ phase: 'build', step: [2, 4], line: '#6 DONE 12.0s' });

    log('#7 [3/4] COPY runner.mjs /app/', 'pc2');
    vi.advanceTimersByTime(LINE_FLUSH_MS);
    expect(runnerState('pc1')).toEqual({ phase: 'build', step: [2, 4], line: '#6 DONE 12.0s' });

    build.resolve(true);
    await flow;
    expect(runnerState('pc1')).toEqual({ phase: 'done', built: true });
  });

  it.each([
    [
      'a failure of the start',
      'runner_start',
      { code: 'url_not_allowed', detail: '' },
      '"Büro-PC" was not set up: This app connects runners to Marn Cloud only.',
    ],
    ['a plain text', 'runner_build', 'invalid args `computerId`', '"Büro-PC" was not set up: That did not work. Try again.'],
  ])('fails on %s with its text', async (_name, command, rejection, text) => {
    bridge.on('runner_build', () => true);
    bridge.on(command, () => {
      throw rejection;
    });
    await startRunnerFlow(target);
    expect(runnerState('pc1')?.phase).toBe('failed');
    expect(runnerState('pc1')?.failure?.code).toBe(typeof rejection === 'string' ? 'failed' : rejection.code);
    expect((toastText() as { en: string }).en).toBe(text);
    expect(bridge.calls).not.toContain('runner_local');
  });

  it('keeps the build output of a failed build, and toasts nothing for a watched computer', async () => {
    vi.useFakeTimers();
    const build = deferred<boolean>();
    bridge.on('runner_build', () => build.promise);
    watchedComputers.add('pc1');
    const flow = startRunnerFlow(target);
    await vi.waitFor(() => expect(bridge.calls).toHaveLength(1));
    log('#8 [3/9] RUN npm ci');
    build.reject({ code: 'build_failed', detail: 'npm ERR! network' });
    await flow;
    expect(runnerState('pc1')).toEqual({ phase: 'failed', step: [3, 9], failure: { code: 'build_failed', detail: 'npm ERR! network' } });
    expect(toastText()).toBeUndefined();
    // The scheduled flush was cancelled with the flow.
    vi.advanceTimersByTime(LINE_FLUSH_MS);
    expect(runnerState('pc1')?.line).toBeUndefined();
  });

  it('starts again from "build" after a failure, and forgetting keeps a running flow', async () => {
    bridge.on('runner_build', () => {
      throw { code: 'no_engine' };
    });
    await startRunnerFlow(target);
    const build = deferred<boolean>();
    bridge.on('runner_build', () => build.promise);
    const again = startRunnerFlow(target);
    expect(runnerState('pc1')).toEqual({ phase: 'build' });
    forgetRunnerState('pc1');
    expect(runnerState('pc1')).toEqual({ phase: 'build' });
    build.resolve(true);
    await again;
    forgetRunnerState('pc1');
    expect(runnerState('pc1')).toBeUndefined();
  });
});
