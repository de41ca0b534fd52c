// Menus: open below their button (or above), aligned to its start or end; close on
// Escape, on a press outside and when an entry is chosen. The open menu lies in the
// layer above the page, placed by its button.
import { createContext, type ComponentChildren, type JSX } from 'preact';
import { useContext, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Check } from 'lucide-preact';
import { Layer } from './layer';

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

const GAP_PX = 4;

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

export function Menu({ button, buttonClass = 'menu-button', label, up = false, align = 'start', children }: MenuProps) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<JSX.CSSProperties>({});
  const trigger = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const close = () => setOpen(false);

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

  useEffect(() => {
    if (!open) return;
    menu.current?.querySelector<HTMLElement>('[role^=menuitem]')?.focus();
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

  return (
    <>
      <button type="button" class={buttonClass} aria-haspopup="menu" aria-expanded={open} ref={trigger} onClick={() => setOpen(!open)}>
        {button}
      </button>
      {open && (
        <Layer>
          <div class="menu" role="menu" aria-label={label} ref={menu} style={place}>
            <CloseMenu.Provider value={close}>{children}</CloseMenu.Provider>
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
