import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { getState, initialState, resetState, subscribe, update, useFields, useStore, type State } from './store';

beforeEach(() => resetState());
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

  it('a reset starts over: the first state with the given fields, and nobody listening', () => {
    let told = 0;
    subscribe(() => told++);
    update(() => ({ me: 'p1', link: 'online' }));
    resetState({ me: 'p2' });
    update(() => ({ lang: 'en' }));
    expect(told).toBe(1);
    expect(getState()).toEqual({ ...initialState(), me: 'p2', lang: 'en' });
  });

  it('redraws a view of several fields when one of them changes, with the same answer until then', () => {
    const seen: Pick<State, 'me' | 'chats'>[] = [];
    function Fields() {
      const fields = useFields('me', 'chats');
      seen.push(fields);
      return <span>{fields.me}</span>;
    }
    const { container, rerender } = render(<Fields />);
    act(() => update(() => ({ link: 'online' })));
    rerender(<Fields />);
    act(() => update(() => ({ chats: [] })));
    act(() => update(() => ({ me: 'p7' })));
    expect(container.textContent).toBe('p7');
    expect(seen.length).toBe(4);
    expect([seen[1] === seen[0], seen[2] === seen[1], seen[3] === seen[2]]).toEqual([true, false, false]);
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
