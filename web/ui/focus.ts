// Focus rules shared by sheets and dialogs: Tab stays inside, and closing gives the
// focus back to where it was.
import type { RefObject } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

const FOCUSABLE = 'a[href], button:not(:disabled), input:not(:disabled), textarea:not(:disabled), select:not(:disabled), [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

/** Keeps Tab and Shift+Tab inside the element while it is shown; Escape calls `onEscape`. */
export function useFocusTrap(ref: RefObject<HTMLElement>, onEscape: () => void, first: (root: HTMLElement) => HTMLElement | null | undefined): void {
  const latestEscape = useRef(onEscape);
  latestEscape.current = onEscape;
  // Before the first paint: a key pressed as soon as the panel shows already finds the focus inside.
  useLayoutEffect(() => {
    const root = ref.current;
    if (!root) return;
    const before = document.activeElement as HTMLElement | null;
    (first(root) ?? root).focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.stopPropagation();
        latestEscape.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const all = focusables(root);
      if (!all.length) return event.preventDefault();
      const [head, tail] = [all[0], all[all.length - 1]];
      const active = document.activeElement;
      if (event.shiftKey && (active === head || !root.contains(active))) {
        event.preventDefault();
        tail.focus();
      } else if (!event.shiftKey && (active === tail || !root.contains(active))) {
        event.preventDefault();
        head.focus();
      }
    };
    // A control that goes away or is disabled under the focus (an action's button while it runs,
    // a step that gives way to the next) would drop the focus to the page, out of reach of the
    // keys above: it moves on to the control that now stands in its place.
    let place = 0;
    const onFocusIn = (event: FocusEvent) => {
      place = Math.max(0, focusables(root).indexOf(event.target as HTMLElement));
    };
    const keepFocus = new MutationObserver(() => {
      const active = document.activeElement as HTMLElement | null;
      const lost = !active || active === document.body || !active.isConnected || (root.contains(active) && active.matches(':disabled'));
      if (!lost) return;
      const all = focusables(root);
      (all[Math.min(place, all.length - 1)] ?? root).focus();
    });
    keepFocus.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled'] });
    root.addEventListener('keydown', onKey);
    root.addEventListener('focusin', onFocusIn);
    return () => {
      keepFocus.disconnect();
      root.removeEventListener('keydown', onKey);
      root.removeEventListener('focusin', onFocusIn);
      before?.focus?.();
    };
  }, []);
}
