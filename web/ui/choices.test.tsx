import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it } from 'vitest';
import { Choices, keepInView } from './choices';

afterEach(cleanup);

function Panes() {
  const [value, setValue] = useState<'a' | 'b' | 'c'>('a');
  const choices = [
    { value: 'a' as const, label: 'Eins' },
    { value: 'b' as const, label: 'Zwei', count: 3 },
    { value: 'c' as const, label: 'Drei', count: 0 },
  ];
  return <Choices label="Details" choices={choices} value={value} onChange={setValue} look="tabs" />;
}

describe('choices', () => {
  it('behave as a radio group: one chosen, arrows move and wrap, counts hidden at 0', () => {
    render(<Panes />);
    const radio = (name: string) => screen.getByRole('radio', { name: new RegExp(name) });
    expect(radio('Eins').getAttribute('aria-checked')).toBe('true');
    expect(radio('Zwei').textContent).toBe('Zwei3');
    expect(radio('Drei').textContent).toBe('Drei');
    fireEvent.keyDown(radio('Eins'), { key: 'ArrowLeft' });
    expect(radio('Drei').getAttribute('aria-checked')).toBe('true');
    expect(document.activeElement).toBe(radio('Drei'));
    fireEvent.keyDown(radio('Drei'), { key: 'ArrowRight' });
    expect(radio('Eins').getAttribute('aria-checked')).toBe('true');
  });

  it.each([
    // tab from 500 to 600 in a row 300 wide scrolled to 0: its end and 24 px come into view
    [0, 500, 324],
    // tab from 40 to 140 with the row scrolled to 100: its start less 24 px
    [100, 40, 16],
    // already fully visible with room: stays
    [100, 200, 100],
  ])('scrolled to %i, a tab at %i makes the row scroll to %i', (scrolled, left, expected) => {
    const row = { offsetLeft: 0, scrollLeft: scrolled, clientWidth: 300 } as HTMLElement;
    keepInView(row, { offsetLeft: left, offsetWidth: 100 } as HTMLElement);
    expect(row.scrollLeft).toBe(expected);
  });
});
