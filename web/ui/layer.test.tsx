import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it } from 'vitest';
import { ConfirmDialog } from './confirm-dialog';
import { Menu, MenuItem } from './menu';
import { Sheet } from './sheet';
import { ToastView } from './toast-view';

afterEach(cleanup);

// A pane whose backdrop filter would make it the containing block of fixed boxes inside it.
const Pane = ({ children }: { children: ComponentChildren }) => (
  <aside style={{ backdropFilter: 'blur(16px)', overflow: 'hidden', width: '288px' }}>{children}</aside>
);

const noop = () => {};

/** The layer's hosts, in document order, by what they hold. */
const layerHolds = () => [...document.querySelectorAll('#layer > div')].map((host) => host.firstElementChild?.className ?? '');

describe('layer', () => {
  it.each([
    [
      'a sheet',
      <Sheet title="Neue Gruppe" onClose={noop}>
        Inhalt
      </Sheet>,
      'dialog',
    ],
    ['a confirm dialog', <ConfirmDialog title="Löschen?" text="Weg ist weg." confirmLabel="Löschen" onConfirm={noop} onClose={noop} />, 'alertdialog'],
  ])('draws %s in the layer at the root of the document, outside every pane', (_name, overlay, role) => {
    render(<Pane>{overlay}</Pane>);
    const box = screen.getByRole(role);
    expect(box.closest('aside')).toBeNull();
    expect(box.closest('#layer')?.parentElement).toBe(document.body);
  });

  it('draws an open menu there too, and a press on it does not count as outside', () => {
    let chosen = '';
    render(
      <Pane>
        <Menu label="Konto" button="Ada">
          <MenuItem onSelect={() => (chosen = 'settings')}>Einstellungen</MenuItem>
        </Menu>
      </Pane>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Ada' }));
    const menu = screen.getByRole('menu', { name: 'Konto' });
    expect(menu.closest('aside')).toBeNull();
    expect(menu.closest('#layer')).not.toBeNull();
    fireEvent.mouseDown(screen.getByRole('menuitem'));
    fireEvent.click(screen.getByRole('menuitem'));
    expect(chosen).toBe('settings');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('lays what opens later on top, and takes each away when it closes', () => {
    function Page() {
      const [asking, setAsking] = useState(false);
      return (
        <Pane>
          <ToastView />
          <Sheet title="Gruppe bearbeiten" onClose={noop}>
            <button type="button" onClick={() => setAsking(true)}>
              Gruppe löschen
            </button>
            {asking && <ConfirmDialog title="Löschen?" text="Weg ist weg." confirmLabel="Löschen" onConfirm={noop} onClose={() => setAsking(false)} />}
          </Sheet>
        </Pane>
      );
    }
    render(<Page />);
    expect(layerHolds()).toEqual(['toast-place', 'overlay sheet-overlay']);
    fireEvent.click(screen.getByRole('button', { name: 'Gruppe löschen' }));
    expect(layerHolds()).toEqual(['toast-place', 'overlay sheet-overlay', 'overlay dialog-overlay']);
    fireEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
    expect(layerHolds()).toEqual(['toast-place', 'overlay sheet-overlay']);
    cleanup();
    expect(layerHolds()).toEqual([]);
  });
});
