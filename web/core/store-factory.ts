// A value that views draw and that changes as a whole: the one way every store of the page
// keeps its state, tells its listeners and redraws its views.
import { useEffect, useReducer, useRef } from 'preact/hooks';

export interface Store<T> {
  get(): T;
  /** Replaces the value and tells every listener. */
  set(next: T): void;
  subscribe(listener: () => void): () => void;
  /**
   * Reads one part of the value and redraws the view only when that part changes: compared by
   * identity unless `same` says otherwise, so select stored values and derive the rest in the view.
   */
  use<S>(select: (value: T) => S, same?: (a: S, b: S) => boolean): S;
  /** For tests and benchmarks: the given value, and nobody listening. */
  reset(value: T): void;
}

export function createStore<T>(initial: T): Store<T> {
  let value = initial;
  let listeners = new Set<() => void>();

  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  };

  function use<S>(select: (value: T) => S, same: (a: S, b: S) => boolean = Object.is): S {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    const latest = useRef<{ select: (value: T) => S; same: (a: S, b: S) => boolean; selected: S } | null>(null);
    const fresh = select(value);
    // An equal part keeps the identity of the one drawn before, so it can key a memo.
    const selected = latest.current && same(latest.current.selected, fresh) ? latest.current.selected : fresh;
    latest.current = { select, same, selected };
    useEffect(() => {
      const check = () => {
        const { select, same, selected } = latest.current!;
        if (!same(select(value), selected)) redraw(0);
      };
      check(); // a change may have come between drawing and subscribing
      return subscribe(check);
    }, []);
    return selected;
  }

  return {
    get: () => value,
    set(next) {
      value = next;
      for (const listener of listeners) listener();
    },
    subscribe,
    use,
    reset(next) {
      value = next;
      listeners = new Set();
    },
  };
}
