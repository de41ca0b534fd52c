import type { Memory } from '@marn/contract';
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { withStatusText } from '../core/records';
import { getState, resetState, type State } from '../core/store';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { bot, chat, person } from '../core/test-fixtures';
import { TOAST_MS } from '../core/toast';
import { BotPage } from './bot-page';
import { chatWords } from './followups-section';
import { addMemory, forgetMemory } from './keep-actions';
import { agoText } from '../core/format';
import { sourceOf } from './memory-tab';
import { greeting } from './phone-tab';

let cloud: FakeCloud;
const nova = withStatusText(bot('b1', { name: 'Nova', createdBy: 'p1' }));
const memory = (id: string, fields: Partial<Memory> = {}): Memory => ({
  id,
  text: `Merke ${id}`,
  private: false,
  addedBy: { kind: 'person', id: 'p1' },
  createdAt: new Date(Date.now() - 5 * 60_000).toISOString(),
  ...fields,
});
const phone = (ownerId: string, inbound = false) => ({ number: '+49 30 1', numberId: 1, inbound, ownerId });

function setup(fields: Partial<State> = {}) {
  resetState({
    me: 'p1',
    workspace: { id: 'w1', name: 'Team', timeZone: 'UTC', ownerId: 'p1', role: 'owner' },
    people: [person('p1', 'Ada Lovelace', { role: 'owner' }), person('p2', 'Grace Hopper')],
    bots: [nova],
    ...fields,
  });
}

beforeEach(() => {
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  setup();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const open = (hash: string) => {
  history.replaceState(null, '', `/bots/b1${hash}`);
  return render(<BotPage route={{ page: 'bot', id: 'b1' }} />);
};

describe('memory actions', () => {
  it('forgetting removes at once; undo within the toast keeps the same text and privacy again as a new memory', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    setup({ memories: { b1: [memory('m1', { private: true }), memory('m2')] } });
    let added: unknown;
    cloud.on('DELETE', '/api/memories/m1', () => new Response(null, { status: 204 }));
    cloud.on('POST', '/api/bots/b1/memories', (init) => {
      added = JSON.parse(String(init.body));
      return json({ memory: memory('m3', { text: 'Merke m1', private: true }) });
    });
    const forgetting = forgetMemory('b1', getState().memories.b1[0]);
    expect(getState().memories.b1.map((m) => m.id)).toEqual(['m2']);
    await forgetting;
    expect(getState().toast?.text).toEqual({ de: 'Vergessen.', en: 'Forgotten.' });
    vi.advanceTimersByTime(TOAST_MS - 200);
    getState().toast?.undo?.();
    await vi.waitFor(() => expect(getState().memories.b1.map((m) => m.id)).toEqual(['m3', 'm2']));
    expect(added).toEqual({ text: 'Merke m1', private: true });
    vi.advanceTimersByTime(400);
    expect(getState().toast).toBeNull();
  });

  it('a refused forget puts the list back', async () => {
    setup({ memories: { b1: [memory('m1'), memory('m2')] } });
    cloud.on('DELETE', '/api/memories/m2', () => json({ error: 'not_found', message: 'No such memory.' }, 404));
    await forgetMemory('b1', getState().memories.b1[1]);
    expect(getState().memories.b1.map((m) => m.id)).toEqual(['m1', 'm2']);
    expect(getState().toast?.text).toEqual({ de: 'Nicht vergessen. No such memory.', en: 'Not forgotten. No such memory.' });
  });

  it.each([
    ['limit_reached', 409, 'Das Gedächtnis ist voll (200 Einträge). Lösch zuerst etwas, das nicht mehr stimmt.'],
    ['failed', 500, 'Nicht gemerkt.'],
  ])('a refused add with %s says so', async (code, status, text) => {
    cloud.on('POST', '/api/bots/b1/memories', () => json({ error: code }, status));
    expect(await addMemory('b1', 'Etwas', false)).toBe(false);
    expect(getState().toast?.text).toMatchObject({ de: text });
  });
});

describe('memory tab', () => {
  it('loads once per bot, adds privately, and names where each memory came from', async () => {
    let loads = 0;
    cloud.on('GET', '/api/bots/b1/memories', () => {
      loads += 1;
      return json({
        memories: [
          memory('m1', { addedBy: { kind: 'person', id: 'p2' } }),
          memory('m2', { addedBy: { kind: 'bot', id: 'b1' }, chat: { id: 'g1', kind: 'group', title: { de: 'Launch', en: 'Launch' } } }),
          memory('m3', { private: true, addedBy: { kind: 'bot', id: 'b1' }, chat: { id: 'c1', kind: 'bot', title: { de: 'Nova', en: 'Nova' } } }),
        ],
      });
    });
    cloud.on('POST', '/api/bots/b1/memories', () => json({ memory: memory('m4', { text: 'Neu', private: true }) }));
    open('#memory');
    await screen.findByText('Merke m1');
    expect(document.body.textContent).toContain('Merke m1von Grace · vor 5 Minuten');
    expect(screen.getByRole('link', { name: 'aus Launch' }).getAttribute('href')).toBe('/chat/g1');
    expect(document.body.textContent).toContain('Merke m3aus deinem Direktchat');
    const remember = screen.getByRole('button', { name: 'Merken' }) as HTMLButtonElement;
    const field = screen.getByLabelText('Nova etwas merken lassen') as HTMLInputElement;
    fireEvent.input(field, { target: { value: ' a ' } });
    expect(remember.disabled).toBe(true);
    fireEvent.input(field, { target: { value: ' Neu ' } });
    fireEvent.click(screen.getByRole('radio', { name: 'Nur für mich' }));
    expect(screen.getByText('Nova nutzt es nur in deinem Direktchat, und nur du siehst es.')).toBeTruthy();
    fireEvent.click(remember);
    await vi.waitFor(() => expect(field.value).toBe(''));
    expect(getState().memories.b1.map((m) => m.id)).toEqual(['m4', 'm1', 'm2', 'm3']);
    cleanup();
    open('#memory');
    expect(loads).toBe(1);
  });

  it('shows the empty state with its example once loaded without memories', async () => {
    cloud.on('GET', '/api/bots/b1/memories', () => json({ memories: [] }));
    open('#memory');
    expect(screen.getByText('Wird geladen …')).toBeTruthy();
    expect(await screen.findByRole('heading', { name: 'Nova hat sich noch nichts gemerkt' })).toBeTruthy();
    const step = screen.getByRole('list', { name: '1 von 1 Schritten erledigt' });
    expect(step.textContent).toBe('Merkt sich: Angebote immer brutto.fürs Team');
    expect(step.querySelectorAll('.step-mark.done, .step-tool')).toHaveLength(2);
  });

  it.each([
    [30_000, 'gerade eben', 'just now'],
    [90_000, 'gerade eben', 'just now'],
    [5 * 60_000, 'vor 5 Minuten', '5 minutes ago'],
    [3 * 3_600_000, 'vor 3 Stunden', '3 hours ago'],
  ])('%d ms ago reads %j / %j', (ms, de, en) => {
    const now = Date.parse('2025-03-04T12:00:00Z');
    const stamp = new Date(now - ms).toISOString();
    expect([agoText(stamp, 'de', now), agoText(stamp, 'en', now)]).toEqual([de, en]);
  });

  it('names a former member and a memory from no chat', () => {
    const s = { me: 'p1', people: [] };
    expect(sourceOf(memory('m', { addedBy: { kind: 'person', id: 'p9' } }), s).text.de).toBe('von einem früheren Mitglied');
    expect(sourceOf(memory('m', { addedBy: { kind: 'bot', id: 'b1' } }), s).text.en).toBe('from a chat');
  });
});

describe('follow-ups', () => {
  it('load on every opening of the overview and are struck at once', async () => {
    setup({ chats: [{ ...chat('c1', { kind: 'bot', members: ['p1', 'b1'] }), unread: 0 }] });
    cloud.on('GET', '/api/bots/b1/followups', () =>
      json({ followups: [{ id: 'f1', note: 'Angebot nachfassen', dueAt: '2025-03-05T09:00:00Z', chatId: 'c1' }] }),
    );
    cloud.on('DELETE', '/api/followups/f1', () => new Response(null, { status: 204 }));
    open('');
    expect(screen.getByText('Wird geladen')).toBeTruthy();
    await screen.findByText('Angebot nachfassen');
    expect(document.body.textContent).toContain(' · Direktchat');
    fireEvent.click(screen.getByRole('button', { name: 'Wiedervorlage streichen' }));
    expect(screen.queryByText('Angebot nachfassen')).toBeNull();
    await vi.waitFor(() => expect(getState().toast?.text).toEqual({ de: 'Wiedervorlage gestrichen.', en: 'Follow-up removed.' }));
    expect(await screen.findByText(/Keine offenen. Sagt jemand „melde dich morgen dazu“, setzt sich Nova selbst eine./)).toBeTruthy();
    expect(chatWords({ ...chat('g', { kind: 'group', title: { de: 'Launch', en: 'Launch' } }), unread: 0 })).toEqual({ de: 'Launch', en: 'Launch' });
  });
});

describe('phone tab', () => {
  const numbers = [
    { id: 1, number: '+49 30 1', label: 'Büro', outbound: true },
    { id: 2, number: '+49 30 2', label: '', outbound: false },
    { id: 3, number: '+49 30 3', label: 'Vertrieb', outbound: true },
  ];

  it.each([
    ['Ada', 'de', '„Hallo, hier ist Kim, der KI-Assistent von Ada.“'],
    ['Ada', 'en', '“Hello, this is Kim, the AI assistant of Ada.”'],
    ['', 'de', '„Hallo, hier ist Kim, ein KI-Assistent.“'],
    [' ', 'en', '“Hello, this is Kim, an AI assistant.”'],
  ] as const)("greets for the owner %j in the bot's phone language %s with its quotation marks", (owner, lang, text) => {
    expect(greeting('Kim', owner, lang)).toBe(text);
  });

  it('without a number lists the own numbers, the first that calls preselected, and gives it', async () => {
    cloud.on('GET', '/api/phone/numbers', () => json({ numbers: [numbers[1], numbers[2], numbers[0]] }));
    let sent: unknown;
    cloud.on('POST', '/api/bots/b1/phone', (init) => {
      sent = JSON.parse(String(init.body));
      return json({ bot: { ...nova, phone: phone('p1') } });
    });
    open('#phone');
    const select = (await screen.findByLabelText('Nummer')) as HTMLSelectElement;
    expect([...select.options].map((o) => [o.text, o.disabled])).toEqual([
      ['+49 30 2 (kann nicht anrufen)', true],
      ['+49 30 3 · Vertrieb', false],
      ['+49 30 1 · Büro', false],
    ]);
    expect(select.value).toBe('3');
    fireEvent.click(screen.getByRole('button', { name: 'Nummer geben' }));
    await screen.findByText('deine Nummer', { exact: false });
    expect(sent).toEqual({ numberId: 3 });
    expect(screen.getByRole('switch', { name: 'Anrufe annehmen' })).toBeTruthy();
  });

  it('shows a refused change inline and leaves the bot as it was', async () => {
    setup({ bots: [{ ...nova, phone: phone('p1') }] });
    cloud.on('GET', '/api/phone/numbers', () => json({ numbers }));
    cloud.on('PATCH', '/api/bots/b1/phone', () => json({ error: 'hub_unreachable' }, 502));
    open('#phone');
    fireEvent.click(screen.getByRole('switch', { name: 'Anrufe annehmen' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Nicht geändert. Ulvarion ist gerade nicht erreichbar.');
    expect(getState().bots[0].phone?.inbound).toBe(false);
    const other = (await screen.findByLabelText('Andere Nummer')) as HTMLSelectElement;
    expect((screen.getByRole('button', { name: 'Wechseln' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(other, { target: { value: '3' } });
    expect((screen.getByRole('button', { name: 'Wechseln' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("of someone else's number loads nothing and offers only language and greeting", () => {
    setup({ bots: [{ ...nova, phone: phone('p2', true) }], hubWrite: false });
    open('#phone');
    expect(cloud.requests()).toEqual([]);
    expect(document.body.textContent).toContain('Nur Grace kann sie ändern und die Anrufe freigeben, weil sie über dieses Ulvarion-Konto laufen.');
    expect(document.body.textContent).toContain('Nummer von Grace Hopper');
    expect(document.body.textContent).toContain('„Hallo, hier ist Nova, der KI-Assistent von Grace.“');
    expect(screen.queryByRole('switch')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Nummer entfernen' })).toBeNull();
    expect(screen.queryByText('Deine Ulvarion-Verbindung darf nur lesen.')).toBeNull();
  });

  it('shows the read-only notice on an own phone when the connection may only read', async () => {
    setup({ hubWrite: false });
    cloud.on('GET', '/api/phone/numbers', () => json({ numbers: [] }));
    open('#phone');
    expect(screen.getByText('Deine Ulvarion-Verbindung darf nur lesen.')).toBeTruthy();
    expect(await screen.findByRole('heading', { name: 'Keine Nummer in deinem Ulvarion-Konto' })).toBeTruthy();
  });
});
