// Merging cloud records into the store. Each reducer is one `update`; all replace
// records by id, so the order in which answers and live events arrive does not matter.
import type { Bot as BotRecord, Call, Chat as ChatRecord } from '@marn/contract';
import { draftOf } from './drafts';
import { isLocalId, bothLanguages, withStatusText } from './records';
import { isLookingAt } from './router';
import { update, type State } from './store';
import type { Bot, Chat, Message } from './types';

function replaceAt<T>(list: T[], index: number, item: T): T[] {
  const copy = draftOf(list);
  copy[index] = item;
  return copy;
}

/** Replaces the record with the same id, or appends it. */
function upsertById<T extends { id: string }>(list: T[], item: T, merge: (old: T) => T = () => item): T[] {
  const index = list.findIndex((x) => x.id === item.id);
  return index < 0 ? [...list, item] : replaceAt(list, index, merge(list[index]));
}

export function upsertMessage(message: Message): void {
  update((s) => {
    const list = s.messages.get(message.chatId) ?? [];
    let index = list.findIndex((m) => m.id === message.id);
    if (index < 0 && message.author === s.me && message.kind === 'text') {
      index = list.findIndex((m) => isLocalId(m.id) && m.kind === 'text' && m.text?.de === message.text?.de);
    }
    if (index >= 0) return { messages: s.messages.with(message.chatId, replaceAt(list, index, message)) };

    const messages = s.messages.with(message.chatId, [...list, message]);
    if (message.author === s.me || isLookingAt(message.chatId)) return { messages };
    return { messages, chats: s.chats.map((c) => (c.id === message.chatId ? { ...c, unread: c.unread + 1 } : c)) };
  });
}

/** Replaces the message with that id by a function of it; unknown ids and unchanged messages change nothing. */
export function patchMessage(id: string, change: (message: Message) => Message): void {
  update((s) => {
    const found = s.messages.find(id);
    if (!found) return {};
    const list = s.messages.get(found.chatId) ?? [];
    const changed = change(list[found.index]);
    return changed === list[found.index] ? {} : { messages: s.messages.with(found.chatId, replaceAt(list, found.index, changed)) };
  });
}

/** Adds a temporary message of the person's own. */
export function appendMessage(message: Message): void {
  update((s) => ({ messages: s.messages.with(message.chatId, [...(s.messages.get(message.chatId) ?? []), message]) }));
}

export function removeMessage(id: string): void {
  update((s) => {
    const found = s.messages.find(id);
    if (!found) return {};
    return {
      messages: s.messages.with(
        found.chatId,
        s.messages.get(found.chatId)?.filter((m) => m.id !== id),
      ),
    };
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
    return {
      chats: s.chats.filter((c) => c.id !== chatId),
      messages: s.messages.with(chatId, undefined),
      routines: s.routines.filter((r) => r.chatId !== chatId),
    };
  });
}

/** Removes a bot, the chats listed with it and their messages, its membership and its routines. */
export function removeBot(botId: string, chatIds: string[]): void {
  update((s) => {
    const messages = chatIds.reduce((all, chatId) => all.with(chatId, undefined), s.messages);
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
