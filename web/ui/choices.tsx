// A row of choices of which one is chosen, as a radio group: the segmented look, or a
// tab row that scrolls so that the chosen tab stays in view.
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { Count } from './count';

export interface Choice<T extends string> {
  value: T;
  label: ComponentChildren;
  /** A muted count beside a tab's label. */
  count?: number;
}

const SPARE_PX = 24;

/** Scrolls the row so that the chosen element is fully visible with some room beside it. */
export function keepInView(row: HTMLElement, chosen: HTMLElement): void {
  const left = chosen.offsetLeft - row.offsetLeft;
  const right = left + chosen.offsetWidth;
  if (left - SPARE_PX < row.scrollLeft) row.scrollLeft = Math.max(0, left - SPARE_PX);
  else if (right + SPARE_PX > row.scrollLeft + row.clientWidth) row.scrollLeft = right + SPARE_PX - row.clientWidth;
}

export function Choices<T extends string>(props: { label: string; choices: Choice<T>[]; value: T; onChange: (value: T) => void; look?: 'segmented' | 'tabs' }) {
  const { label, choices, value, onChange, look = 'segmented' } = props;
  const row = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const chosen = row.current?.querySelector<HTMLElement>('[aria-checked=true]');
    if (look === 'tabs' && row.current && chosen) keepInView(row.current, chosen);
  }, [value, look]);

  const move = (event: KeyboardEvent, index: number) => {
    const step = event.key === 'ArrowRight' || event.key === 'ArrowDown' ? 1 : event.key === 'ArrowLeft' || event.key === 'ArrowUp' ? -1 : 0;
    if (!step) return;
    event.preventDefault();
    const next = choices[(index + step + choices.length) % choices.length];
    onChange(next.value);
    (row.current?.children[choices.indexOf(next)] as HTMLElement | undefined)?.focus();
  };

  return (
    <div class={look === 'tabs' ? 'tab-row' : 'segmented'} role="radiogroup" aria-label={label} ref={row}>
      {choices.map((choice, index) => {
        const chosen = choice.value === value;
        return (
          <button
            key={choice.value}
            type="button"
            role="radio"
            aria-checked={chosen}
            tabIndex={chosen ? 0 : -1}
            onClick={() => onChange(choice.value)}
            onKeyDown={(e) => move(e, index)}
          >
            {choice.label}
            {choice.count !== undefined && <Count n={choice.count} tone="muted" />}
          </button>
        );
      })}
    </div>
  );
}
