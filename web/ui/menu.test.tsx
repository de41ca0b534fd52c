import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { Menu, MenuItem, MenuSeparator, typeAhead } from './menu';

afterEach(cleanup);

const chosen: string[] = [];

function Account() {
  return (
    <>
      <Menu label="Konto" button="Ada">
        {['Wie das System', 'Hell', 'Dunkel'].map((look) => (
          <MenuItem key={look} checked={look === 'Hell'} onSelect={() => chosen.push(look)}>
            {look}
          </MenuItem>
        ))}
        <MenuSeparator />
        <MenuItem onSelect={() => chosen.push('English')}>English</MenuItem>
        <MenuItem onSelect={() => chosen.push('Einstellungen')}>Einstellungen</MenuItem>
        <MenuItem onSelect={() => chosen.push('Abmelden')}>Abmelden</MenuItem>
      </Menu>
      <button type="button">Danach</button>
    </>
  );
}

const button = () => screen.getByRole('button', { name: 'Ada' });
const focused = () => document.activeElement?.textContent;
const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });

describe('menu keys', () => {
  it.each([
    ['Down moves on and wraps at the end', ['ArrowDown', 'ArrowDown'], 'Dunkel'],
    ['Down wraps from the last entry to the first', ['End', 'ArrowDown'], 'Wie das System'],
    ['Up wraps from the first entry to the last', ['ArrowUp'], 'Abmelden'],
    ['End and Home go to the ends', ['End', 'Home'], 'Wie das System'],
    ['a letter goes to the next entry that begins with it', ['e'], 'English'],
    ['the same letter again goes on to the next with it', ['e', 'e'], 'Einstellungen'],
    ['letters typed quickly make one word', ['d', 'u'], 'Dunkel'],
    ['a letter no entry begins with stays', ['x'], 'Wie das System'],
  ])('%s', (_name, keys, to) => {
    render(<Account />);
    fireEvent.click(button());
    expect(focused()).toBe('Wie das System');
    for (const key of keys) press(key);
    expect(focused()).toBe(to);
  });

  it('Down and Up on the button open the menu at its first or last entry', () => {
    render(<Account />);
    fireEvent.keyDown(button(), { key: 'ArrowUp' });
    expect(focused()).toBe('Abmelden');
    press('Escape');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button());
    fireEvent.keyDown(button(), { key: 'ArrowDown' });
    expect(focused()).toBe('Wie das System');
  });

  it('choosing an entry closes the menu and gives the focus back to its button; Tab leaves it', () => {
    chosen.length = 0;
    render(<Account />);
    fireEvent.click(button());
    press('End');
    fireEvent.click(document.activeElement!);
    expect([chosen, screen.queryByRole('menu'), document.activeElement]).toEqual([['Abmelden'], null, button()]);
    fireEvent.click(button());
    press('Tab');
    expect([screen.queryByRole('menu'), document.activeElement]).toEqual([null, button()]);
  });

  it('entries are reached with the arrows, not with Tab', () => {
    render(<Account />);
    fireEvent.click(button());
    const entries = [...screen.getByRole('menu').querySelectorAll<HTMLElement>('[role^=menuitem]')];
    expect(entries.map((entry) => entry.tabIndex)).toEqual([-1, -1, -1, -1, -1, -1]);
  });
});

describe('typeAhead', () => {
  const labels = ['wie das system', 'hell', 'dunkel', 'deutsch', 'einstellungen'];
  it.each([
    ['d', 0, 2],
    ['d', 2, 3],
    ['d', 3, 2],
    ['dd', 2, 3],
    ['de', 2, 3],
    ['du', 2, 2],
    ['q', 1, 1],
  ])('%s from entry %i leads to entry %i', (typed, from, to) => {
    expect(typeAhead(labels, from, typed)).toBe(to);
  });
});
