import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Sheet } from './sheet';

afterEach(cleanup);

/** A sheet whose action either disables its button while it runs or gives way to a next step. */
function Steps({ onClose, change }: { onClose: () => void; change: 'disable' | 'replace' }) {
  const [done, setDone] = useState(false);
  return (
    <Sheet title="Schritte" onClose={onClose} footer={<button type="button">Fertig</button>}>
      <input aria-label="Name" />
      {change === 'disable' || !done ? (
        <button type="button" disabled={done} onClick={() => setDone(true)}>
          Verbindung testen
        </button>
      ) : (
        <p>
          <button type="button">Kopieren</button>
        </p>
      )}
    </Sheet>
  );
}

describe('the focus of a sheet', () => {
  it.each([
    ['disabled', 'disable', 'Fertig'],
    ['replaced', 'replace', 'Kopieren'],
  ] as const)('a control %s under the focus hands it on inside the sheet, and Escape still closes', async (_name, change, next) => {
    const onClose = vi.fn();
    render(<Steps onClose={onClose} change={change} />);
    const action = screen.getByRole('button', { name: 'Verbindung testen' });
    action.focus();
    fireEvent.click(action);
    await vi.waitFor(() => expect(document.activeElement?.textContent).toBe(next));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
  });
});
