// Menus: open below their button (or above), aligned to its start or end; close on
// Escape, on a press outside and when an entry is chosen.
import { createContext, type ComponentChildren } from 'preact';
import { useContext, useEffect, useRef, useState } from 'preact/hooks';
import { Check } from 'lucide-preact';

const CloseMenu = createContext<() => void>(() => {});

export interface MenuProps {
  /** The button's content. */
  button: ComponentChildren;
  buttonClass?: string;
  /** The menu's accessible name. */
  label: string;
  up?: boolean;
  align?: 'start' | 'end';
  children: ComponentChildren;
}

export function Menu({ button, buttonClass = 'menu-button', label, up = false, align = 'start', children }: MenuProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const close = () => setOpen(false);

  useEffect(() => {
    if (!open) return;
    root.current?.querySelector<HTMLElement>('[role^=menuitem]')?.focus();
    const onPress = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) close();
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

  return (
    <div class="menu-anchor" ref={root}>
      <button type="button" class={buttonClass} aria-haspopup="menu" aria-expanded={open} ref={trigger} onClick={() => setOpen(!open)}>
        {button}
      </button>
      {open && (
        <div class={`menu ${up ? 'menu-up' : 'menu-down'} menu-${align}`} role="menu" aria-label={label}>
          <CloseMenu.Provider value={close}>{children}</CloseMenu.Provider>
        </div>
      )}
    </div>
  );
}

/** An entry; `checked` marks the chosen one of a set. */
export function MenuItem({ onSelect, checked, children }: { onSelect: () => void; checked?: boolean; children: ComponentChildren }) {
  const close = useContext(CloseMenu);
  return (
    <button
      type="button"
      class="menu-item"
      role={checked === undefined ? 'menuitem' : 'menuitemradio'}
      aria-checked={checked}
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
