import { act, cleanup, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { upsertCall } from '../core/reducers';
import { withStatusText } from '../core/records';
import { resetState } from '../core/store';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { bot, call } from '../core/test-fixtures';
import type { Call } from '@marn/contract';
import { CallDetail } from './call-detail';
import { counterpartInitials } from './call-texts';

let cloud: FakeCloud;

function show(calls: Call[], callId = calls[0].id) {
  resetState({
    lang: 'de',
    me: 'p1',
    people: [{ id: 'p1', name: 'Ada Lovelace', email: '', initials: 'AL', role: 'owner' }],
    bots: [withStatusText(bot('b1', { name: 'Nova' }))],
    calls,
  });
  render(<CallDetail callId={callId} onClose={() => {}} />);
}

const turns: Call['transcript'] = [
  { who: 'other', text: { de: 'Praxis, guten Tag.', en: 'Practice, hello.' } },
  { who: 'bot', text: { de: 'Hier spricht ein KI-Assistent.', en: 'This is an AI assistant.' } },
];

beforeEach(() => {
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('call detail', () => {
  it('shows the call, its task with who approved it, and the transcript in quotation marks', () => {
    show([call('k1', { transcript: turns, hasTranscript: true, placedBy: 'p1', seconds: 4503 })]);
    expect(screen.getByRole('dialog', { name: 'Nova: Anruf' })).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Praxis' })).toBeTruthy();
    expect(screen.getByText('Nova hat angerufen')).toBeTruthy();
    expect(screen.getByText('75:03')).toBeTruthy();
    expect(screen.getByText('Termin ausmachen')).toBeTruthy();
    expect(screen.getByText('Freigegeben von Ada Lovelace')).toBeTruthy();
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual(['Praxis„Praxis, guten Tag.“', 'Nova„Hier spricht ein KI-Assistent.“']);
    expect(screen.getByText(/Nova sagt am Anfang jedes Gesprächs, dass hier ein KI-Assistent spricht/)).toBeTruthy();
    expect(cloud.requests()).toEqual([]);
  });

  it('fetches a transcript the store lacks once, and shows it when it arrives', async () => {
    cloud.on('GET', '/api/calls/k1', () => json({ call: call('k1', { transcript: turns, hasTranscript: true }) }));
    show([call('k1', { hasTranscript: true })]);
    expect(screen.getByText('Lädt die Mitschrift …')).toBeTruthy();
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(2));
    expect(cloud.requests()).toEqual(['GET /api/calls/k1']);
  });

  it('a call that ends while open without its transcript fetches it then', async () => {
    cloud.on('GET', '/api/calls/k1', () => json({ call: call('k1', { transcript: turns, hasTranscript: true }) }));
    show([call('k1', { state: 'live' })]);
    expect(screen.getByText('Die Mitschrift kommt, sobald das Gespräch vorbei ist.')).toBeTruthy();
    act(() => upsertCall(call('k1', { state: 'done', hasTranscript: true })));
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(2));
    expect(cloud.requests()).toEqual(['GET /api/calls/k1']);
  });

  it('a failed fetch leaves the loading text', async () => {
    show([call('k1', { hasTranscript: true })]);
    await waitFor(() => expect(cloud.requests()).toEqual(['GET /api/calls/k1']));
    expect(screen.getByText('Lädt die Mitschrift …')).toBeTruthy();
  });

  it.each([
    [{ state: 'live' }, 'Die Mitschrift kommt, sobald das Gespräch vorbei ist.'],
    [{ state: 'failed', result: { de: 'Besetzt', en: 'Busy' } }, 'Der Anruf kam nicht zustande, es gibt keine Mitschrift.'],
    [{ state: 'done' }, 'Zu diesem Anruf gibt es keine Mitschrift.'],
  ])('without turns (%j) it says why', (fields, text) => {
    show([call('k1', fields as Partial<Call>)]);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('what went wrong has its own section; an incoming call names who answered', () => {
    show([call('k1', { state: 'missed', direction: 'in', result: { de: 'Niemand ging ran', en: 'Nobody answered' } })]);
    expect(screen.getByRole('heading', { name: 'Was nicht geklappt hat' })).toBeTruthy();
    expect(screen.getByText('Niemand ging ran')).toBeTruthy();
    expect(screen.getByText('Nova hat abgenommen')).toBeTruthy();
    expect(screen.getByText('nicht erreicht')).toBeTruthy();
  });

  it('a call of a deleted bot has an empty sheet; an unknown call none', () => {
    show([call('k1', { botId: 'gone' })]);
    expect(screen.getByRole('dialog', { name: ': Anruf' }).querySelector('.call-detail')).toBeNull();
    cleanup();
    show([call('k1')], 'nope');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('the state badge', () => {
  it.each([
    ['live', 'läuft', 'live'],
    ['done', 'beendet', 'done'],
    ['missed', 'nicht erreicht', 'missed'],
    ['failed', 'fehlgeschlagen', 'failed'],
    ['busy', 'beendet', 'failed'],
  ])('%s reads %j in the %s tone', (state, label, tone) => {
    show([call('k1', { state } as Partial<Call>)]);
    expect(screen.getByText(label).closest('.call-badge')?.className).toBe(`call-badge ${tone}`);
  });
});

describe('the other party badge', () => {
  it.each([
    ['Praxis Dr. Berg', 'PD'],
    ['Druckerei Hahn GmbH', 'DH'],
    ['die bäckerei', '?'],
    ['+49 30 5550 1234', '34'],
    ['', '?'],
  ])('%j gives %j', (text, initials) => {
    expect(counterpartInitials(text)).toBe(initials);
  });
});
