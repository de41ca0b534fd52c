import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { getState, initialState, replaceState, subscribe, update, useStore } from './store';

beforeEach(() => replaceState(initialState()));
afterEach(cleanup);

describe('store', () => {
  it('builds a new state on every update, leaves the old one as it was, and tells every listener', () => {
    const before = getState();
    const told: string[] = [];
    const stop = subscribe(() => told.push(getState().me));
    update(() => ({ me: 'p1' }));
    stop();
    update(() => ({ me: 'p2' }));
    expect([before.me, getState().me, told]).toEqual(['', 'p2', ['p1']]);
    expect(getState()).not.toBe(before);
  });

  it('starts loading when a session is stored', () => {
    localStorage.setItem('marn.session', 't');
    localStorage.setItem('marn.theme', 'dark');
    expect(initialState()).toMatchObject({ phase: 'loading', theme: 'dark', link: 'connecting', signIn: { step: 'idle' } });
    localStorage.clear();
  });

  it('redraws a view only when its selected value changes', () => {
    let draws = 0;
    function Name() {
      draws++;
      return <span>{useStore((s) => s.me)}</span>;
    }
    const { container } = render(<Name />);
    act(() => update(() => ({ link: 'online' })));
    expect(draws).toBe(1);
    act(() => update(() => ({ me: 'p7' })));
    expect([draws, container.textContent]).toEqual([2, 'p7']);
  });
});
