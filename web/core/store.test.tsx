import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { batch, getState, initialState, resetState, subscribe, update, useFields, useStore, type State } from './store';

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

  it('a batch is one change: the state before it stays as it was, and the listeners hear once, at the end', () => {
    const before = getState();
    const told: string[] = [];
    subscribe(() => told.push(`${getState().me} ${getState().link}`));
    batch(() => {
      update(() => ({ me: 'p1' }));
      batch(() => update((s) => ({ link: s.me ? 'online' : 'offline' })));
    });
    batch(() => {});
    expect(told).toEqual(['p1 online']);
    expect([before.me, before.link]).toEqual(['', 'connecting']);
    update(() => ({ me: 'p2' }));
    expect(told).toEqual(['p1 online', 'p2 online']);
  });

  it('a batch that fails tells of the changes made before the failure', () => {
    let told = 0;
    subscribe(() => told++);
    expect(() =>
      batch(() => {
        update(() => ({ me: 'p1' }));
        throw new Error('broken');
      }),
    ).toThrow('broken');
    expect([told, getState().me]).toEqual([1, 'p1']);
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
