// Questions the pages ask of the store.
import type { State } from './store';
import type { Message } from './types';

export const botById = (s: State, id: string) => s.bots.find((b) => b.id === id);
export const personById = (s: State, id: string) => s.people.find((p) => p.id === id);

/** The direct chat between the person and a bot. */
export const directChatOf = (s: State, botId: string) =>
  s.chats.find((c) => c.kind === 'bot' && c.members.includes(botId) && c.members.includes(s.me));

export function routeToBot(s: State, botId: string): string {
  const chat = directChatOf(s, botId);
  return chat ? `/chat/${chat.id}` : `/bots/${botId}`;
}

export const workspaceName = (s: State) => s.workspace?.name ?? '';
export const isAdmin = (s: State) => s.workspace?.role === 'owner' || s.workspace?.role === 'admin';
export const routinesOf = (s: State, botId: string) => s.routines.filter((r) => r.botId === botId);

export function senderName(s: State, author: string): string {
  if (author === 'system') return 'Marn';
  return botById(s, author)?.name ?? personById(s, author)?.name ?? '';
}

// Pending approvals of one chat, remembered per message list: a live text piece
// in one chat then recounts only that chat.
const pendingByList = new WeakMap<Message[], Message[]>();

function pendingIn(list: Message[], me: string): Message[] {
  let pending = pendingByList.get(list);
  if (!pending) {
    pending = list.filter((m) => m.kind === 'approval' && m.state === 'pending' && (!m.decider || m.decider === me));
    pendingByList.set(list, pending);
  }
  return pending;
}

// The cloud's time stamps sort in time order; a message without one was made here just now.
const arrival = (m: Message) => m.sentAt ?? '\uffff';

/** Approvals waiting for the person, in the order they arrived, across all chats. */
export function pendingApprovals(s: State): Message[] {
  const pending = s.messages.entries().flatMap(([, list]) => pendingIn(list, s.me));
  return pending.sort((a, b) => (arrival(a) < arrival(b) ? -1 : arrival(a) > arrival(b) ? 1 : 0));
}
