// The page the chat benchmark drives: the real chat view on a store with one chat of
// the size the address asks for, and a way to stream a reply into it.
import '../../web/ui/base.css';
import type { Call, LiveEvent } from '@marn/contract';
import { h, render } from 'preact';
import { act } from 'preact/test-utils';
import { ChatView } from '../../web/chat/chat-view';
import { applyEvent } from '../../web/core/live';
import { MessagesByChat } from '../../web/core/messages';
import { normalizeMessage, withStatusText } from '../../web/core/records';
import { resetState } from '../../web/core/store';
import { bot } from '../../web/core/test-fixtures';
import type { Message } from '../../web/core/types';

const CHAT = 'c1';
const BOTS = ['b1', 'b2', 'b3'];

const pair = (text: string) => ({ de: text, en: text });

/** The i-th message of the chat, one of the kinds a chat holds. */
function message(i: number, sentAt: string): Message {
  const base = { id: `m${i}`, chatId: CHAT, author: i % 3 === 0 ? 'p1' : BOTS[i % 3], at: sentAt };
  switch (i % 10) {
    case 4:
      return {
        ...base,
        kind: 'steps',
        text: pair('Mein Plan'),
        steps: [
          { label: pair('Lesen'), state: 'done', tool: 'file', sub: false },
          { label: pair('Suchen'), state: 'done', tool: 'search', sub: false },
          { label: pair('Teilschritt'), state: 'done', sub: true },
          { label: pair('Schreiben'), state: 'running', tool: 'file', sub: false },
        ],
      };
    case 7:
      return {
        ...base,
        author: 'b1',
        kind: 'approval',
        approvalId: `a${i}`,
        state: i % 20 === 7 ? 'approved' : 'declined',
        decider: '',
        decidedBy: 'p1',
        action: 'write',
        title: pair('Änderung freigeben'),
        body: pair('Nova möchte das jetzt erledigen.'),
        approveLabel: pair('Freigeben'),
        destructive: false,
      };
    case 8:
      return { ...base, author: 'b2', kind: 'call', callId: `call${i}` };
    case 9:
      return { ...base, author: 'system', kind: 'note', text: pair('Befehl ausgeführt'), detail: 'ok' };
    default:
      return { ...base, kind: 'text', text: pair(`Nachricht ${i} an @Nova, mit etwas mehr Text, wie er in einem Gespräch steht.`) };
  }
}

function fill(count: number): void {
  const start = Date.UTC(2025, 0, 1);
  const messages: Message[] = [];
  const calls: Call[] = [];
  for (let i = 0; i < count; i++) {
    const sentAt = new Date(start + i * 60_000).toISOString();
    messages.push(normalizeMessage(message(i, sentAt)));
    if (i % 10 === 8) {
      calls.push({
        id: `call${i}`,
        botId: 'b2',
        chatId: CHAT,
        state: 'done',
        direction: 'out',
        counterpart: 'Praxis',
        number: '+49 30 1234567',
        startedAt: start + i * 60_000,
        seconds: 95,
        task: pair('Termin ausmachen'),
        transcript: [],
        hasTranscript: false,
        at: sentAt,
      });
    }
  }
  resetState({
    phase: 'ready',
    me: 'p1',
    people: [{ id: 'p1', name: 'Ada Lovelace', email: '', initials: 'AL', role: 'owner' }],
    bots: BOTS.map((id, n) => withStatusText(bot(id, { name: ['Nova', 'Kim', 'Ada'][n], role: pair('Team') }))),
    chats: [{ id: CHAT, kind: 'group', title: pair('Bench'), members: ['p1', ...BOTS], unread: 0 }],
    messages: MessagesByChat.of(messages),
    calls,
  });
}

/** Draws the chat and answers how long it took, layout included. */
function open(count: number): number {
  fill(count);
  history.replaceState(null, '', `/chat/${CHAT}`);
  const start = performance.now();
  act(() => render(h(ChatView, { chatId: CHAT }), document.getElementById('root')!));
  void document.querySelector('.message-scroll')!.scrollHeight;
  return performance.now() - start;
}

/** Streams a reply of `deltas` pieces; answers the mean time per piece, drawn and laid out. */
function stream(deltas: number): number {
  const id = 'reply';
  const apply = (event: LiveEvent) => act(() => applyEvent(event, () => {}));
  apply({ type: 'message.created', message: { id, chatId: CHAT, author: 'b1', at: new Date().toISOString(), kind: 'text', text: pair('') } });
  const start = performance.now();
  for (let i = 0; i < deltas; i++) apply({ type: 'message.delta', id, text: `wort${i} ` });
  return (performance.now() - start) / deltas;
}

Object.assign(window, { bench: { open, stream } });
