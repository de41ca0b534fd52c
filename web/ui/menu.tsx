// Menus: open below their button (or above), aligned to its start or end; close on
// Escape, on a press outside and when an entry is chosen. The open menu lies in the
// layer above the page, placed by its button. Keys as in desktop menus: the arrows move
// and wrap, Home and End go to the ends, typing goes to the entry that begins so, and
// Tab leaves the menu.
import { createContext, type ComponentChildren, type JSX } from 'preact';
import { useContext, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Check } from 'lucide-preact';
import { Layer } from './layer';

const CloseMenu = createContext<() => void>(() => {});

export interface MenuProps {
  /** The button's content. */
  button: ComponentChildren;
  buttonClass?: string;
  /** The menu's accessible name. */
  label: string;
  /** The button's accessible name, when its content does not say what it opens. */
  buttonLabel?: string;
  up?: boolean;
  align?: 'start' | 'end';
  children: ComponentChildren;
}

const GAP_PX = 4;
const TYPE_AHEAD_MS = 500;

/**
 * The entry that typing leads to from the current one: the next whose label begins with
 * what was typed. One letter moves on from the current entry; the same letter typed again
 * goes on through the entries with it; the current entry when none fits.
 */
export function typeAhead(labels: string[], current: number, typed: string): number {
  const sameLetter = typed.length > 1 && [...typed].every((c) => c === typed[0]);
  const searches: [string, number][] = [[typed, typed.length === 1 ? current + 1 : current]];
  if (sameLetter) searches.push([typed[0], current + 1]);
  for (const [prefix, from] of searches) {
    for (let step = 0; step < labels.length; step++) {
      const index = (from + step + labels.length) % labels.length;
      if (labels[index].startsWith(prefix)) return index;
    }
  }
  return current;
}

const entriesOf = (menu: HTMLElement) => [...menu.querySelectorAll<HTMLElement>('[role^=menuitem]:not(:disabled)')];

/** Where the menu goes on the screen, next to its button as it is now. */
function placeBy(button: HTMLElement, up: boolean, align: 'start' | 'end'): JSX.CSSProperties {
  const box = button.getBoundingClientRect();
  const view = document.documentElement;
  return {
    ...(up ? { bottom: view.clientHeight - box.top + GAP_PX } : { top: box.bottom + GAP_PX }),
    ...(align === 'start' ? { left: box.left } : { right: view.clientWidth - box.right }),
    '--button-width': `${box.width}px`,
  };
}

export function Menu({ button, buttonClass = 'menu-button', label, buttonLabel, up = false, align = 'start', children }: MenuProps) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<JSX.CSSProperties>({});
  const trigger = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  // Up on the button opens the menu at its last entry.
  const startAtEnd = useRef(false);
  const typed = useRef({ text: '', at: 0 });
  const close = () => setOpen(false);
  // Choosing an entry, or leaving with Tab, gives the focus back to the button.
  const closeToButton = () => {
    close();
    trigger.current?.focus();
  };

  useLayoutEffect(() => {
    if (!open) return;
    const follow = () => trigger.current && setPlace(placeBy(trigger.current, up, align));
    follow();
    window.addEventListener('resize', follow);
    document.addEventListener('scroll', follow, true);
    return () => {
      window.removeEventListener('resize', follow);
      document.removeEventListener('scroll', follow, true);
    };
  }, [open, up, align]);

  // Before the first paint, so a key pressed as soon as the menu shows is already heard.
  useLayoutEffect(() => {
    if (!open) return;
    const entries = menu.current ? entriesOf(menu.current) : [];
    (startAtEnd.current ? entries[entries.length - 1] : entries[0])?.focus();
    startAtEnd.current = false;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!trigger.current?.contains(target) && !menu.current?.contains(target)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      close();
      trigger.current?.focus();
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const onButtonKey = (event: KeyboardEvent) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    startAtEnd.current = event.key === 'ArrowUp';
    setOpen(true);
  };

  const onMenuKey = (event: KeyboardEvent) => {
    if (!menu.current) return;
    const entries = entriesOf(menu.current);
    const current = entries.indexOf(document.activeElement as HTMLElement);
    const last = entries.length - 1;
    const moveTo = (index: number) => {
      event.preventDefault();
      entries[index]?.focus();
    };
    if (event.key === 'ArrowDown') return moveTo(current < last ? current + 1 : 0);
    if (event.key === 'ArrowUp') return moveTo(current > 0 ? current - 1 : last);
    if (event.key === 'Home') return moveTo(0);
    if (event.key === 'End') return moveTo(last);
    // The focus goes back to the button, and the Tab itself moves on from there.
    if (event.key === 'Tab') return closeToButton();
    const letter = event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
    // Space chooses the entry, unless it continues a search.
    if (!letter || (event.key === ' ' && event.timeStamp - typed.current.at > TYPE_AHEAD_MS)) return;
    const text = (event.timeStamp - typed.current.at > TYPE_AHEAD_MS ? '' : typed.current.text) + event.key.toLowerCase();
    typed.current = { text, at: event.timeStamp };
    const labels = entries.map((entry) => (entry.textContent ?? '').trim().toLowerCase());
    moveTo(typeAhead(labels, current, text));
  };

  return (
    <>
      <button
        type="button"
        class={buttonClass}
        aria-label={buttonLabel}
        aria-haspopup="menu"
        aria-expanded={open}
        ref={trigger}
        onClick={() => setOpen(!open)}
        onKeyDown={onButtonKey}
      >
        {button}
      </button>
      {open && (
        <Layer>
          <div class="menu" role="menu" aria-label={label} ref={menu} style={place} onKeyDown={onMenuKey}>
            <CloseMenu.Provider value={closeToButton}>{children}</CloseMenu.Provider>
          </div>
        </Layer>
      )}
    </>
  );
}

/** An entry; `checked` marks the chosen one of a set. */
export function MenuItem({ onSelect, checked, children }: { onSelect: () => void; checked?: boolean; children: ComponentChildren }) {
  const close = useContext(CloseMenu);
  return (
    <button
      type="button"
      class="menu-item"
      tabIndex={-1}
      {...(checked === undefined ? { role: 'menuitem' } : { role: 'menuitemradio', 'aria-checked': checked })}
      onClick={() => {
        close();
        onSelect();
      }}
    >
      <span class="menu-item-text">{children}</span>
      {checked && <Check size={16} aria-hidden="true" />}
    </button>
  );
}

/** A titled set of entries. */
export function MenuGroup({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <div role="group" aria-label={title}>
      <div class="menu-title" aria-hidden="true">
        {title}
      </div>
      {children}
    </div>
  );
}

export const MenuSeparator = () => <div class="menu-separator" role="separator" />;
