import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { withStatusText } from '../core/records';
import { resetState, update } from '../core/store';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { bot, chat, text } from '../core/test-fixtures';
import { hideToast } from '../core/toast';
import { AssignCallDialog } from './assign-dialog';
import { cleanNumber, isCallableNumber, requestMessage, requestProblems } from './assign-rules';
import { CallsPage } from './calls-page';

const nova = withStatusText(bot('b1', { name: 'Nova' }));
const kim = withStatusText(bot('b2', { name: 'Kim', phone: { number: '+49 30 5550 1001', inbound: false, ownerId: 'p1' } }));
const ada = withStatusText(bot('b3', { name: 'Ada', phone: { number: '+49 40 5550 1002', inbound: true, ownerId: 'p1' } }));

describe('assign-a-call rules', () => {
  it.each([
    ['030/1234567', true],
    ['(030) 123-4567', true],
    ['+49 30 1234567', true],
    ['+49 (0)30 / 12 34 56-7', true],
    ['123456', true],
    ['12345', false],
    ['123456789012345', true],
    ['1234567890123456', false],
    ['+49 30+1234567', false],
    ['++4930123456', false],
    ['+', false],
    ['030 1234 567 ext', false],
    ['', false],
  ])('the number %j is callable: %s', (number, callable) => {
    expect(isCallableNumber(number)).toBe(callable);
  });

  it('cleans away spaces, brackets, slashes and hyphens only', () => {
    expect(cleanNumber(' +49 (30) 12/34-5\t6 ')).toBe('+4930123456');
    expect(cleanNumber('030.123')).toBe('030.123');
  });

  it('an empty form has both problems; a blank task counts as empty', () => {
    expect(requestProblems({ whom: '', number: '', task: '  \n ' })).toEqual({
      number: { de: 'Gib die Nummer mit Vorwahl ein, am besten mit +49.', en: 'Enter the number with its area code, ideally with the country code.' },
      task: { de: 'Beschreib kurz, worum es geht.', en: 'Describe briefly what it is about.' },
    });
    expect(requestProblems({ whom: '', number: '030 123456', task: 'x' })).toEqual({});
  });

  it.each([
    ['de', ' Druckerei Hahn ', 'Bitte ruf Druckerei Hahn unter +493012345678 an. Auftrag: Angebot einholen'],
    ['en', 'Hahn Printing', 'Please call Hahn Printing at +493012345678. Task: Angebot einholen'],
    ['de', '  ', 'Bitte ruf +493012345678 unter +493012345678 an. Auftrag: Angebot einholen'],
    ['en', '', 'Please call +493012345678 at +493012345678. Task: Angebot einholen'],
  ] as const)('writes the message in %s for whom %j', (lang, whom, message) => {
    expect(requestMessage({ whom, number: '+49 (30) 1234-5678', task: '  Angebot einholen \n' }, lang)).toBe(message);
  });
});

describe('assign-a-call dialog', () => {
  let cloud: FakeCloud;
  let onClose: ReturnType<typeof vi.fn<() => void>>;
  const fill = (label: string, value: string) => fireEvent.input(screen.getByLabelText(label), { target: { value } });
  const submit = (name = 'Hand to the bot') =>
    act(() => {
      fireEvent.click(screen.getByRole('button', { name }));
    });

  beforeEach(() => {
    resetState({ lang: 'en', me: 'p1', bots: [nova, kim, ada], chats: [] });
    cloud = fakeCloud();
    vi.stubGlobal('fetch', cloud.fetch);
    history.replaceState(null, '', '/calls?new=1');
    onClose = vi.fn<() => void>();
  });
  afterEach(() => {
    cleanup();
    hideToast();
    vi.unstubAllGlobals();
  });

  it('offers the bots with a number, the first chosen, with empty fields and no errors', () => {
    render(<AssignCallDialog onClose={onClose} />);
    expect(screen.getByRole('dialog', { name: 'Assign a call' })).toBeTruthy();
    const who = screen.getByLabelText('Who calls') as HTMLSelectElement;
    expect([...who.options].map((o) => o.text)).toEqual(['Kim · +49 30 5550 1001', 'Ada · +49 40 5550 1002']);
    expect(who.value).toBe('b2');
    expect(document.activeElement).toBe(who);
    expect((screen.getByLabelText('Whom') as HTMLInputElement).placeholder).toBe('Hahn Printing');
    expect((screen.getByLabelText('Number') as HTMLInputElement).type).toBe('tel');
    expect(screen.getByLabelText('What the bot should find out').getAttribute('maxlength')).toBe('2000');
    expect(screen.getByLabelText('Whom').getAttribute('maxlength')).toBe('80');
    expect(screen.queryByText('Describe briefly what it is about.')).toBeNull();
  });

  it('shows the problems only after a try, sends nothing, and keeps what was typed', async () => {
    render(<AssignCallDialog onClose={onClose} />);
    fill('Whom', 'Hahn');
    fill('Number', '12345');
    await submit();
    expect(screen.getByText('Enter the number with its area code, ideally with the country code.')).toBeTruthy();
    expect(screen.getByText('Describe briefly what it is about.')).toBeTruthy();
    expect(screen.getByLabelText('Number').getAttribute('aria-invalid')).toBe('true');
    expect(document.activeElement).toBe(screen.getByLabelText('Number'));
    expect(cloud.requests()).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
    expect((screen.getByLabelText('Whom') as HTMLInputElement).value).toBe('Hahn');
    fill('Number', '030 / 123 45 67');
    expect(screen.queryByText('Enter the number with its area code, ideally with the country code.')).toBeNull();
  });

  it("opens the chosen bot's chat, sends the request there in the interface language and goes to the chat", async () => {
    cloud.on('POST', '/api/bots/b3/chat', () => json({ chat: chat('c9', { members: ['b3', 'p1'] }) }));
    cloud.on('POST', '/api/chats/c9/messages', (init) => json({ message: text('m1', 'c9', JSON.parse(String(init.body)).text, 'p1') }));
    render(<AssignCallDialog onClose={onClose} />);
    fireEvent.change(screen.getByLabelText('Who calls'), { target: { value: 'b3' } });
    fill('Number', '(030) 123-4567');
    fill('What the bot should find out', ' Ask for a quote ');
    act(() => update(() => ({ lang: 'de' })));
    await submit('An den Bot geben');
    await vi.waitFor(() => expect(location.pathname).toBe('/chat/c9'));
    expect(onClose).toHaveBeenCalledOnce();
    expect(cloud.requests()).toEqual(['POST /api/bots/b3/chat', 'POST /api/chats/c9/messages']);
    const sent = JSON.parse(String(cloud.fetch.mock.calls[1][1]?.body));
    expect(sent).toEqual({ text: 'Bitte ruf 0301234567 unter 0301234567 an. Auftrag: Ask for a quote' });
  });

  it('stays open with its fields when the chat cannot be opened', async () => {
    cloud.on('POST', '/api/bots/b2/chat', () => json({ error: 'forbidden', message: 'no' }, 403));
    render(<AssignCallDialog onClose={onClose} />);
    fill('Number', '+49 30 1234567');
    fill('What the bot should find out', 'Quote');
    await submit();
    await vi.waitFor(() => expect((screen.getByRole('button', { name: 'Hand to the bot' }) as HTMLButtonElement).disabled).toBe(false));
    expect(onClose).not.toHaveBeenCalled();
    expect(location.pathname).toBe('/calls');
    expect((screen.getByLabelText('Number') as HTMLInputElement).value).toBe('+49 30 1234567');
    expect(cloud.requests()).toEqual(['POST /api/bots/b2/chat']);
  });

  it.each([
    [[nova], 'Give Nova a number', '/bots/b1#phone'],
    [[], 'Create a first bot', '/bots/new'],
  ])('without a bot with a number it says how to get one: %#', (bots, button, to) => {
    update(() => ({ bots }));
    render(<AssignCallDialog onClose={onClose} />);
    expect(screen.getByText(/^No bot has a number yet\./)).toBeTruthy();
    expect(screen.queryByLabelText('Number')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: button }));
    expect(onClose).toHaveBeenCalledOnce();
    expect(location.pathname + location.hash).toBe(to);
  });
});

describe('calls page and the dialog', () => {
  afterEach(cleanup);

  it('has the header button only when a bot has a number; the button and ?new=1 open the dialog, closing clears the query', () => {
    history.replaceState(null, '', '/calls');
    resetState({ lang: 'de', bots: [nova], calls: [] });
    const { unmount } = render(<CallsPage />);
    expect(screen.queryByRole('button', { name: 'Anruf beauftragen' })).toBeNull();
    unmount();
    resetState({ lang: 'de', bots: [nova, kim], calls: [] });
    render(<CallsPage />);
    act(() => {
      fireEvent.click(screen.getByRole('button', { name: 'Anruf beauftragen' }));
    });
    expect(location.search).toBe('?new=1');
    expect(screen.getByRole('dialog', { name: 'Anruf beauftragen' })).toBeTruthy();
    act(() => {
      fireEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
    });
    expect(location.search).toBe('');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
