import { render } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred, fakeBridge } from './test-bridge';
import { refreshLocalRunners, resetLocalRunners, useLocalRunners } from './local-runners';
import { resetRunnerStates, setRunnerState, useRunnerState } from './runner-state';
import { resetState, update, useStore } from '../core/store';
import { createStore } from '../core/store-factory';

const counter = createStore(0);
const engine = deferred<[string, string][]>();
let refreshing: Promise<void> | undefined;

// Each store's view, and a change made after the view was drawn but before it subscribed: Preact
// subscribes after the paint, so a change that lands in between must still be drawn.
// `prepare` starts what the change then finishes.
const cases: { name: string; View: () => string; prepare?: () => Promise<void>; change: () => void | Promise<void>; shown: string }[] = [
  { name: 'a made store', View: () => String(counter.use((n) => n)), change: () => counter.set(1), shown: '1' },
  { name: 'the application state', View: () => useStore((s) => s.me) || '-', change: () => update(() => ({ me: 'p1' })), shown: 'p1' },
  {
    name: 'the runner flows',
    View: () => useRunnerState('pc1')?.phase ?? '-',
    change: () => setRunnerState('pc1', { phase: 'build' }),
    shown: 'build',
  },
  {
    name: 'the local runners',
    View: () => String(useLocalRunners()('pc1')),
    prepare: async () => {
      fakeBridge().on('runner_local', () => engine.promise);
      refreshing = refreshLocalRunners();
      await vi.waitFor(() => expect(window.__MARN__?.invoke).toHaveBeenCalledWith('runner_local', {}));
    },
    change: async () => {
      engine.resolve([['pc1', 'running']]);
      await refreshing;
    },
    shown: 'true',
  },
];

afterEach(() => {
  document.body.innerHTML = '';
  counter.reset(0);
  resetState();
  resetRunnerStates();
  resetLocalRunners();
});

describe('stores', () => {
  it.each(cases)('$name: a change between drawing and subscribing is drawn', async ({ View, prepare, change, shown }) => {
    const root = document.createElement('div');
    document.body.append(root);
    await prepare?.();
    render(<View />, root);
    await change();
    await vi.waitFor(() => expect(root.textContent).toBe(shown));
    render(null, root);
  });

  it('a view redraws only when its part of the value changes', async () => {
    const store = createStore({ a: 1, b: 1 });
    let draws = 0;
    function View() {
      draws++;
      return <span>{store.use((v) => v.a)}</span>;
    }
    const root = document.createElement('div');
    render(<View />, root);
    await vi.waitFor(() => expect(root.textContent).toBe('1'));
    store.set({ a: 1, b: 2 });
    store.set({ a: 2, b: 2 });
    await vi.waitFor(() => expect(root.textContent).toBe('2'));
    expect(draws).toBe(2);
    render(null, root);
  });
});
