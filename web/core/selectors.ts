// Questions the pages ask of the store. Each takes only the fields it reads, so a view
// can hand it what it subscribed to.
import type { State } from './store';
import type { Message } from './types';

export const botById = (s: Pick<State, 'bots'>, id: string) => s.bots.find((b) => b.id === id);
export const personById = (s: Pick<State, 'people'>, id: string) => s.people.find((p) => p.id === id);

/** The direct chat between the person and a bot. */
export const directChatOf = (s: Pick<State, 'chats' | 'me'>, botId: string) =>
  s.chats.find((c) => c.kind === 'bot' && c.members.includes(botId) && c.members.includes(s.me));

export function routeToBot(s: Pick<State, 'chats' | 'me'>, botId: string): string {
  const chat = directChatOf(s, botId);
  return chat ? `/chat/${chat.id}` : `/bots/${botId}`;
}

export const workspaceName = (s: Pick<State, 'workspace'>) => s.workspace?.name ?? '';
export const isAdmin = (s: Pick<State, 'workspace'>) => s.workspace?.role === 'owner' || s.workspace?.role === 'admin';
export const routinesOf = (s: Pick<State, 'routines'>, botId: string) => s.routines.filter((r) => r.botId === botId);

export function senderName(s: Pick<State, 'bots' | 'people'>, author: string): string {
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
export function pendingApprovals(s: Pick<State, 'messages' | 'me'>): Message[] {
  const pending = s.messages.entries().flatMap(([, list]) => pendingIn(list, s.me));
  return pending.sort((a, b) => (arrival(a) < arrival(b) ? -1 : arrival(a) > arrival(b) ? 1 : 0));
}
