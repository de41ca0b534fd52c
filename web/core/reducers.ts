// Merging cloud records into the store. Each reducer is one `update`; all replace
// records by id, so the order in which answers and live events arrive does not matter.
import { isLocalId, bothLanguages, withStatusText } from './records';
import { update, type State } from './store';
import type { Bot, BotRecord, Call, Chat, ChatRecord, Message } from './types';

interface Located {
  chatId: string;
  index: number;
}

// Where each message sits. Checked on every use and rebuilt when stale, so it
// never has to follow the store; it makes a live text piece cost O(chat) instead of O(all).
let messageIndex = new Map<string, Located>();

function locate(messages: State['messages'], id: string): Located | undefined {
  const found = messageIndex.get(id);
  if (found && messages[found.chatId]?.[found.index]?.id === id) return found;
  messageIndex = new Map();
  for (const chatId in messages) messages[chatId].forEach((m, index) => messageIndex.set(m.id, { chatId, index }));
  return messageIndex.get(id);
}

function replaceAt<T>(list: T[], index: number, item: T): T[] {
  const copy = list.slice();
  copy[index] = item;
  return copy;
}

/** Replaces the record with the same id, or appends it. */
function upsertById<T extends { id: string }>(list: T[], item: T, merge: (old: T) => T = () => item): T[] {
  const index = list.findIndex((x) => x.id === item.id);
  return index < 0 ? [...list, item] : replaceAt(list, index, merge(list[index]));
}

/** True while the person has this chat open in a visible page. */
export function isLookingAt(chatId: string): boolean {
  return location.pathname === `/chat/${encodeURIComponent(chatId)}` && document.visibilityState === 'visible';
}

export function upsertMessage(message: Message): void {
  update((s) => {
    const list = s.messages[message.chatId] ?? [];
    let index = list.findIndex((m) => m.id === message.id);
    if (index < 0 && message.author === s.me && message.kind === 'text') {
      index = list.findIndex((m) => isLocalId(m.id) && m.kind === 'text' && m.text?.de === message.text?.de);
    }
    if (index >= 0) return { messages: { ...s.messages, [message.chatId]: replaceAt(list, index, message) } };

    const messages = { ...s.messages, [message.chatId]: [...list, message] };
    if (message.author === s.me || isLookingAt(message.chatId)) return { messages };
    return { messages, chats: s.chats.map((c) => (c.id === message.chatId ? { ...c, unread: c.unread + 1 } : c)) };
  });
}

/** Replaces the message with that id by a function of it; unknown ids change nothing. */
export function patchMessage(id: string, change: (message: Message) => Message): void {
  update((s) => {
    const found = locate(s.messages, id);
    if (!found) return {};
    const list = s.messages[found.chatId];
    return { messages: { ...s.messages, [found.chatId]: replaceAt(list, found.index, change(list[found.index])) } };
  });
}

/** Adds a temporary message of the person's own. */
export function appendMessage(message: Message): void {
  update((s) => ({ messages: { ...s.messages, [message.chatId]: [...(s.messages[message.chatId] ?? []), message] } }));
}

export function removeMessage(id: string): void {
  update((s) => {
    const found = locate(s.messages, id);
    if (!found) return {};
    return { messages: { ...s.messages, [found.chatId]: s.messages[found.chatId].filter((m) => m.id !== id) } };
  });
}

export function patchBot(id: string, fields: Partial<Bot>): void {
  update((s) => ({ bots: s.bots.map((b) => (b.id === id ? { ...b, ...fields } : b)) }));
}

export function upsertBot(bot: BotRecord): void {
  update((s) => {
    const bots = upsertById(s.bots, withStatusText(bot), (old) => ({ ...bot, status: old.status, statusText: old.statusText }));
    const renamed = (c: Chat) => c.kind === 'bot' && c.members.includes(bot.id) && c.title.de !== bot.name;
    if (!s.chats.some(renamed)) return { bots };
    return { bots, chats: s.chats.map((c) => (renamed(c) ? { ...c, title: bothLanguages(bot.name) } : c)) };
  });
}

export function upsertChat(chat: ChatRecord): void {
  update((s) => ({
    chats: upsertById(s.chats, { ...chat, unread: chat.unread ?? 0 }, (old) => ({ ...chat, unread: old.unread })),
  }));
}

export function upsertCall(call: Call): void {
  update((s) => {
    if (!s.calls.some((c) => c.id === call.id)) return { calls: [call, ...s.calls] };
    const keepTranscript = (old: Call) => (call.transcript?.length ? call.transcript : old.transcript);
    return { calls: upsertById(s.calls, call, (old) => ({ ...old, ...call, transcript: keepTranscript(old) })) };
  });
}

export function upsertRoutine(routine: State['routines'][number]): void {
  update((s) => ({ routines: upsertById(s.routines, routine) }));
}

export function upsertComputer(computer: State['computers'][number]): void {
  update((s) => ({ computers: upsertById(s.computers, computer) }));
}

export function removeChat(chatId: string): void {
  update((s) => {
    const { [chatId]: _removed, ...messages } = s.messages;
    return { chats: s.chats.filter((c) => c.id !== chatId), messages };
  });
}

/** Removes a bot, the chats listed with it and their messages, its membership and its routines. */
export function removeBot(botId: string, chatIds: string[]): void {
  update((s) => {
    const messages = { ...s.messages };
    for (const chatId of chatIds) delete messages[chatId];
    return {
      bots: s.bots.filter((b) => b.id !== botId),
      chats: s.chats
        .filter((c) => !chatIds.includes(c.id))
        .map((c) => (c.members.includes(botId) ? { ...c, members: c.members.filter((m) => m !== botId) } : c)),
      messages,
      routines: s.routines.filter((r) => r.botId !== botId),
    };
  });
}
