import type { Role } from '@marn/contract';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { withStatusText } from '../../core/records';
import { getState, resetState } from '../../core/store';
import { fakeCloud, json, type FakeCloud } from '../../core/test-cloud';
import { bot, call, chat, computer, person, routine } from '../../core/test-fixtures';
import type { Bot, Chat } from '../../core/types';
import { DetailsPane } from './details-pane';
import { NO_CHOICE } from './panes';
import { mayDeleteGroup, panesOf, phoneNote, shownBot, shownPane } from './panes';

let cloud: FakeCloud;
// Grace started the group: she is its first member who is a person.
const group: Chat = { ...chat('g1', { kind: 'group', title: { de: 'Launch', en: 'Launch' }, members: ['b1', 'b2', 'p2', 'p1'] }), unread: 0 };
const direct: Chat = { ...chat('c1', { kind: 'bot', title: { de: 'Nova', en: 'Nova' }, members: ['p1', 'b1'] }), unread: 0 };
const nova = withStatusText(bot('b1', { name: 'Nova', role: { de: 'Recherche', en: 'Research' } }));
const kai = withStatusText(bot('b2', { name: 'Kai' }));
const people = [person('p1', 'Ada Lovelace', { email: 'ada@example.org', initials: 'AL' }), person('p2', 'Grace Hopper', { initials: 'GH', role: 'owner' })];

function Pane({ of }: { of: Chat }) {
  const [choice, setChoice] = useState(NO_CHOICE);
  const s = getState();
  const bots = of.members.map((id) => s.bots.find((b) => b.id === id)).filter((b): b is Bot => !!b);
  const shown = of.kind === 'group' ? s.people : s.people.filter((p) => of.members.includes(p.id));
  return <DetailsPane chat={of} bots={bots} people={shown} calls={s.calls.filter((c) => c.chatId === of.id)} choice={choice} onChoice={setChoice} />;
}

function show(of: Chat, fields: Parameters<typeof resetState>[0] = {}, role: Role = 'member') {
  resetState({
    me: 'p1',
    workspace: { id: 'w1', name: 'W', timeZone: '', ownerId: 'p2', role },
    people,
    bots: [nova, kai],
    chats: [group, direct],
    ...fields,
  });
  return render(<Pane of={of} />);
}

const paneNames = () => screen.getAllByRole('radio').map((r) => r.textContent);

// What opens on first use is fetched here once, so that no test waits out its first transform on a loaded machine.
beforeAll(() => import('../call-detail'));

beforeEach(() => {
  cloud = fakeCloud();
  cloud.on('GET', '/api/bots/b1/followups', () => json({ followups: [] }));
  cloud.on('GET', '/api/bots/b2/followups', () => json({ followups: [] }));
  vi.stubGlobal('fetch', cloud.fetch);
  history.replaceState(null, '', '/chat/g1');
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the rules', () => {
  const withComputer = { ...nova, computerId: 'k1' };
  it.each([
    ['a bot chat always offers three', direct, [nova], [], 0, ['bot', 'computer', 'calls']],
    ['a group without computers or calls has its members only', group, [nova, kai], ['k1'], 0, ['people']],
    ['a group whose bot has a known computer', group, [withComputer], ['k1'], 0, ['people', 'computer']],
    ['a computer missing from the store does not count', group, [withComputer], [], 1, ['people', 'calls']],
  ])('%s', (_, of, bots, computers, calls, panes) => {
    expect(
      panesOf(
        of,
        bots,
        computers,
        Array.from({ length: calls }, (_, i) => call(`k${i}`)),
      ),
    ).toEqual(panes);
  });

  it('falls back to the first pane when the choice is not offered', () => {
    expect([shownPane(null, ['people']), shownPane('calls', ['people']), shownPane('calls', ['people', 'calls'])]).toEqual(['people', 'people', 'calls']);
  });

  it('picks the bot: the chosen candidate, else the first with a computer for that pane, else the first', () => {
    const a = { ...nova, computerId: '' };
    const b = { ...kai, computerId: 'k2' };
    expect(shownBot('computer', null, [a, b])?.id).toBe('b2');
    expect(shownBot('computer', 'b1', [a, b])?.id).toBe('b2');
    expect(shownBot('bot', 'b2', [a, b])?.id).toBe('b2');
    expect(shownBot('bot', 'gone', [a, b])?.id).toBe('b1');
    expect(shownBot('computer', null, [a])?.id).toBe('b1');
  });

  it.each([
    ['the starter', 'p2', false, true],
    ['another member', 'p1', false, false],
    ['an admin', 'p1', true, true],
  ])('%s may delete: %s', (_, me, admin, may) => {
    expect(mayDeleteGroup(group, people, me, admin)).toBe(may);
  });

  it.each([
    ['no number', null, { de: 'Gib dem Bot eine Ulvarion-Nummer im Profil.', en: 'Give the bot an Ulvarion number in its profile.' }],
    ['an inbound number', { number: '+49', inbound: true, ownerId: 'p1' }, { de: 'ruft an und nimmt Anrufe an', en: 'calls and answers calls' }],
    ['a known owner', { number: '+49', inbound: false, ownerId: 'p2' }, { de: 'ruft an, nach Freigabe von Grace', en: "calls, after Grace's approval" }],
    [
      'an unknown owner',
      { number: '+49', inbound: false, ownerId: 'p9' },
      { de: 'ruft an, nach Freigabe von der Person mit der Nummer', en: "calls, after the number owner's approval" },
    ],
  ])('the phone note for %s', (_, phone, note) => {
    expect(phoneNote({ ...nova, phone }, people)).toEqual(note);
  });
});

describe('the pane', () => {
  it('a group with neither computers nor calls shows only its members', () => {
    show(group);
    expect(paneNames()).toEqual(['Mitglieder']);
    expect(screen.getByRole('radiogroup', { name: 'Details' })).toBeTruthy();
    expect(screen.getByRole('link', { name: /Nova/ }).getAttribute('href')).toBe('/bots/b1');
    expect(screen.getByText('Ada Lovelace (du)')).toBeTruthy();
    expect(screen.getByText('Inhaber')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Alle im Workspace' })).toBeTruthy();
  });

  it('a bot chat offers three panes also without computer or calls', async () => {
    show(direct);
    expect(paneNames()).toEqual(['Bot', 'Rechner', 'Anrufe']);
    expect(screen.getByText('Keine Nummer')).toBeTruthy();
    expect(screen.getByText('Kein Rechner')).toBeTruthy();
    expect(screen.queryByText('Dauerbetrieb')).toBeNull();
    fireEvent.click(screen.getByRole('radio', { name: 'Rechner' }));
    expect(screen.getByText('Noch kein Rechner')).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: 'Anrufe' }));
    expect(screen.getByText('Noch keine Anrufe in diesem Chat.')).toBeTruthy();
  });

  it('shows the bot’s abilities, routines and instructions', () => {
    const busy = { ...nova, computerId: 'k1', alwaysOn: true, askCommands: false, phone: { number: '+49 30 555', inbound: true, ownerId: 'p1' } };
    show(direct, {
      bots: [{ ...busy, instructions: { de: 'Sei knapp.', en: 'Be brief.' } }],
      computers: [computer('k1', { name: 'Werkbank' })],
      routines: [routine('r1', { lastStatus: 'running' }), routine('r2', { botId: 'b2' })],
    });
    expect(screen.getByText('+49 30 555')).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Nimmt Anrufe an' })).toBeTruthy();
    expect(screen.getByText('verbunden · arbeitet selbstständig')).toBeTruthy();
    expect(screen.getByText('schaut alle 30 Minuten selbst nach')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Neue Routine' }).getAttribute('href')).toBe('/routines?bot=b1');
    expect(screen.getAllByRole('switch').map((s) => s.getAttribute('aria-label'))).toEqual(['Bericht an']);
    expect(screen.getByRole('button', { name: 'Jetzt ausführen' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByText('Sei knapp.')).toBeTruthy();
  });

  it('a bot with more than three follow-ups shows three and a link with the count', async () => {
    const due = (id: string) => ({ id, note: `Nachfassen ${id}`, dueAt: '2025-03-05T08:00:00Z', chatId: 'c1' });
    cloud.on('GET', '/api/bots/b1/followups', () => json({ followups: ['f1', 'f2', 'f3', 'f4'].map(due) }));
    cloud.on('DELETE', '/api/followups/f1', () => json({}, 500));
    show(direct);
    const link = await screen.findByRole('link', { name: 'Alle 4' });
    expect(link.getAttribute('href')).toBe('/bots/b1');
    expect(screen.getAllByRole('button', { name: 'Wiedervorlage streichen' })).toHaveLength(3);
    fireEvent.click(screen.getAllByRole('button', { name: 'Wiedervorlage streichen' })[0]);
    expect(screen.queryByText('Nachfassen f1')).toBeNull();
    // The cloud refused: the follow-up comes back.
    expect(await screen.findByText('Nachfassen f1')).toBeTruthy();
  });

  it('in a group with two computers the chips switch between the bots', () => {
    show(group, {
      bots: [
        { ...nova, computerId: 'k1' },
        { ...kai, computerId: 'k2' },
      ],
      computers: [computer('k1'), computer('k2', { status: 'offline' })],
    });
    fireEvent.click(screen.getByRole('radio', { name: 'Rechner' }));
    const chips = within(screen.getByRole('radiogroup', { name: 'Bot wählen' }));
    expect(chips.getByRole('radio', { name: /Nova/ }).getAttribute('aria-checked')).toBe('true');
    fireEvent.click(chips.getByRole('radio', { name: /Kai/ }));
    expect(chips.getByRole('radio', { name: /Kai/ }).getAttribute('aria-checked')).toBe('true');
  });

  it('lists the calls, opens one, and asks a bot with a number to call when there are none', async () => {
    show(direct, {
      calls: [call('k1', { state: 'live', seconds: 0 }), call('k2', { chatId: 'g1' }), call('k3', { state: 'missed', seconds: 0, counterpart: 'Bäckerei' })],
    });
    fireEvent.click(screen.getByRole('radio', { name: 'Anrufe' }));
    const rows = screen.getAllByRole('button', { name: /Praxis|Bäckerei/ });
    expect(rows.map((r) => r.textContent)).toEqual([expect.stringMatching(/Praxis.*läuft/), expect.stringMatching(/Bäckerei.*nicht erreicht/)]);
    fireEvent.click(rows[0]);
    expect(await screen.findByRole('dialog', { name: 'Nova: Anruf' })).toBeTruthy();
    cleanup();
    show(direct, { bots: [{ ...nova, phone: { number: '+49', inbound: false, ownerId: 'p1' } }] });
    fireEvent.click(screen.getByRole('radio', { name: 'Anrufe' }));
    expect(screen.getByText('Noch keine Anrufe. Bitte Nova im Chat, jemanden anzurufen; vor dem Wählen fragt Nova um Freigabe.')).toBeTruthy();
  });
});

describe('group buttons', () => {
  it('a member who did not start the group may edit it but not delete it', () => {
    show(group);
    expect(screen.getByRole('button', { name: 'Gruppe bearbeiten' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Löschen' })).toBeNull();
  });

  it('an admin deletes after confirming, and the app moves home', async () => {
    cloud.on('DELETE', '/api/chats/g1', () => json({}));
    show(group, {}, 'admin');
    fireEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    const dialog = screen.getByRole('alertdialog', { name: '„Launch“ löschen?' });
    expect(document.activeElement).toBe(dialog);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(cloud.requests().filter((r) => !r.includes('followups'))).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    fireEvent.click(screen.getByRole('button', { name: 'Gruppe löschen' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    await vi.waitFor(() => expect(location.pathname).toBe('/'));
    expect(cloud.requests()).toEqual(['DELETE /api/chats/g1']);
    expect(getState().chats.map((c) => c.id)).toEqual(['c1']);
  });

  it('a refused delete keeps the app on the group', async () => {
    cloud.on('DELETE', '/api/chats/g1', () => json({ error: 'forbidden' }, 403));
    show(group, {}, 'owner');
    fireEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    fireEvent.click(screen.getByRole('button', { name: 'Gruppe löschen' }));
    await vi.waitFor(() => expect(getState().toast?.text).toMatchObject({ de: expect.stringMatching(/^Die Gruppe wurde nicht gelöscht\./) }));
    expect(location.pathname).toBe('/chat/g1');
    expect(getState().chats.map((c) => c.id)).toEqual(['g1', 'c1']);
  });
});
