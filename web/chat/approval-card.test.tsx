import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetState, useStore } from '../core/store';
import { fakeCloud, json } from '../core/test-cloud';
import { approval as pendingApproval, messagesOf } from '../core/test-fixtures';
import type { Message } from '../core/types';
import { ApprovalCard } from './approval-card';
import { useRowContext } from './row-context';

const doDifferently = () => {};

function Card({ message }: { message: Message }) {
  return <ApprovalCard message={message} ctx={useRowContext(doDifferently)} />;
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const approval = (fields: Partial<Message> = {}): Message =>
  pendingApproval('m1', 'c1', {
    approvalId: 'a1',
    title: { de: 'Branch löschen', en: 'Delete the branch' },
    body: { de: 'Nova möchte\nlöschen.', en: 'Nova wants\nto delete.' },
    preview: 'git push --delete',
    approveLabel: { de: 'Löschen', en: 'Delete' },
    destructive: true,
    ...fields,
  });

function show(message: Message) {
  resetState({
    me: 'p1',
    people: [
      { id: 'p1', name: 'Ada Lovelace', email: '', initials: 'AL', role: 'owner' },
      { id: 'p2', name: 'Grace Hopper', email: '', initials: 'GH', role: 'member' },
    ],
    messages: messagesOf([message]),
  });
  return render(<Card message={message} />);
}

beforeEach(() => vi.restoreAllMocks());

describe('approval card', () => {
  it.each<[Partial<Message>, string]>([
    [{ state: 'approved', decidedBy: 'p2' }, 'Freigegeben von Grace: Branch löschen'],
    [{ state: 'approved', decidedBy: '' }, 'Freigegeben: Branch löschen'],
    [{ state: 'declined', decidedBy: 'p1' }, 'Abgelehnt von Ada: Branch löschen'],
    [{ state: 'declined', decidedBy: '' }, 'Abgelaufen: Branch löschen'],
    [{ state: 'declined', decidedBy: 'gone' }, 'Abgelaufen: Branch löschen'],
  ])('%o reads "%s"', (fields, line) => {
    const { container } = show(approval(fields));
    expect(container.textContent).toBe(line);
  });

  it('pending for the person: the approve button in the danger style, decline and do differently', () => {
    show(approval());
    expect(screen.getByRole('button', { name: 'Löschen' }).className).toContain('danger');
    expect(screen.getByText('git push --delete').className).toContain('mono');
    expect(screen.getByRole('button', { name: 'Ablehnen' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Anders machen' })).toBeTruthy();
  });

  it.each([
    ['call', 'p2', 'Wartet auf Grace Hopper. Anrufe gibt nur frei, wem die Nummer gehört.'],
    ['hub', 'gone', 'Wartet auf die Person mit dem Konto. Änderungen in einem Ulvarion-Konto gibt nur frei, wem es gehört.'],
    ['command', 'gone', 'Wartet auf die Person, der der Eintrag gehört. Einträge aus dem Tresor gibt nur frei, wem sie gehören.'],
    ['memory', 'p2', 'Wartet auf Grace Hopper. Private Erinnerungen gibt nur frei, wem sie gehören.'],
    ['write', 'gone', 'Wartet auf eine Person.'],
  ])('a %s approval for someone else says who decides', (action, decider, line) => {
    show(approval({ action, decider }));
    expect(screen.getByText(line)).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('the buttons are disabled while the decision is sent, and the card comes back when it fails', async () => {
    const cloud = fakeCloud();
    let answer: (r: Response) => void = () => {};
    cloud.on('POST', '/api/approvals/a1', () => new Promise((resolve) => (answer = resolve)));
    vi.stubGlobal('fetch', cloud.fetch);
    const message = approval({ destructive: false, approveLabel: { de: 'Freigeben', en: 'Approve' } });
    show(message);
    const approve = screen.getByRole('button', { name: 'Freigeben' });
    expect(approve.className).toContain('primary');
    fireEvent.click(approve);
    expect((screen.getByRole('button', { name: 'Ablehnen' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => answer(json({ error: { code: 'failed', message: 'failed' } }, 500)));
    await vi.waitFor(() => expect((screen.getByRole('button', { name: 'Ablehnen' }) as HTMLButtonElement).disabled).toBe(false));
  });

  it.each([
    ['the next card', true, 'Freigeben'],
    ['the composer when no card follows', false, 'Nachricht'],
  ])('a decision moves the focus to %s', async (_name, second, focused) => {
    const cloud = fakeCloud();
    cloud.on('POST', '/api/approvals/a1', () => json({}));
    vi.stubGlobal('fetch', cloud.fetch);
    const first = approval();
    const next = pendingApproval('m2', 'c1', { approvalId: 'a2', title: { de: 'Anruf', en: 'Call' }, approveLabel: { de: 'Freigeben', en: 'Approve' } });
    resetState({ me: 'p1', messages: messagesOf(second ? [first, next] : [first]) });
    function Chat() {
      const ctx = useRowContext(doDifferently);
      const shown = useStore((s) => s.messages.get('c1') ?? []);
      return (
        <section class="chat-column">
          {shown.map((m) => (
            <ApprovalCard key={m.id} message={m} ctx={ctx} />
          ))}
          <div class="composer">
            <textarea aria-label="Nachricht" />
          </div>
        </section>
      );
    }
    render(<Chat />);
    const decline = screen.getAllByRole('button', { name: 'Ablehnen' })[0];
    decline.focus();
    fireEvent.click(decline);
    await vi.waitFor(() => expect(screen.queryAllByRole('button', { name: 'Ablehnen' })).toHaveLength(second ? 1 : 0));
    expect(document.activeElement?.textContent || document.activeElement?.getAttribute('aria-label')).toBe(focused);
  });
});
