// Chat actions: change the store where the result is obvious, call the cloud, merge
// the answer, and on failure restore and explain in a toast.
import type { TextPair } from '@marn/contract';
import { ApiError, required } from '../core/api';
import { deleteChat, getOlderMessages, patchChat, postApproval, postBotChat, postChat, postMessage } from '../core/endpoints';
import { clockTime } from '../core/format';
import { appendMessage, patchMessage, removeChat, removeMessage, upsertChat, upsertMessage } from '../core/reducers';
import { bothLanguages, nextLocalId, normalizeMessage } from '../core/records';
import { directChatOf } from '../core/selectors';
import { getState, update } from '../core/store';
import { errorText, showToast } from '../core/toast';
import type { Message } from '../core/types';

function fail(error: unknown, fallback: TextPair): void {
  showToast(errorText(error, fallback));
}

export function markChatRead(chatId: string): void {
  if (!getState().chats.some((c) => c.id === chatId && c.unread !== 0)) return;
  update((s) => ({ chats: s.chats.map((c) => (c.id === chatId ? { ...c, unread: 0 } : c)) }));
}

/** Answers whether the cloud took the text; nothing to send counts as taken. */
export async function sendMessage(chatId: string, text: string): Promise<boolean> {
  const trimmed = text.trim();
  if (!trimmed) return true;
  const temporary: Message = {
    id: nextLocalId(),
    chatId,
    author: getState().me,
    at: clockTime(Date.now()),
    kind: 'text',
    text: bothLanguages(trimmed),
  };
  appendMessage(temporary);
  try {
    const answer = await postMessage(chatId, trimmed);
    upsertMessage(normalizeMessage(required(answer?.message)));
    return true;
  } catch (error) {
    removeMessage(temporary.id);
    fail(error, { de: 'Nachricht nicht gesendet.', en: 'Message not sent.' });
    return false;
  }
}

/** Answers the id of the bot's direct chat, opening one when needed; none on failure. */
export async function openDirectChat(botId: string): Promise<string | undefined> {
  const known = directChatOf(getState(), botId);
  if (known) return known.id;
  try {
    const chat = required((await postBotChat(botId))?.chat);
    upsertChat(chat);
    return chat.id;
  } catch (error) {
    fail(error, { de: 'Der Chat ließ sich nicht öffnen.', en: 'The chat could not be opened.' });
    return undefined;
  }
}

export async function createGroup(title: string, botIds: string[], topic: string): Promise<string | undefined> {
  try {
    const chat = required((await postChat(title, botIds, topic))?.chat);
    upsertChat(chat);
    return chat.id;
  } catch (error) {
    fail(error, { de: 'Die Gruppe wurde nicht angelegt.', en: 'The group was not created.' });
    return undefined;
  }
}

/** Shows the new name, topic and bots at once; the earlier group comes back when the cloud refuses. */
export async function editGroup(chatId: string, title: string, topic: string, botIds: string[]): Promise<boolean> {
  const { chats, bots } = getState();
  const before = chats.find((c) => c.id === chatId);
  if (before) {
    const others = before.members.filter((id) => !bots.some((b) => b.id === id));
    const { topic: _, ...rest } = before;
    upsertChat({ ...rest, title: bothLanguages(title), ...(topic ? { topic: bothLanguages(topic) } : {}), members: [...botIds, ...others] });
  }
  try {
    upsertChat(required((await patchChat(chatId, title, topic, botIds))?.chat));
    return true;
  } catch (error) {
    if (before) upsertChat(before);
    fail(error, { de: 'Nicht gespeichert.', en: 'Not saved.' });
    return false;
  }
}

/** Takes the group, its messages and its routines away at once; they come back when the cloud refuses. */
export async function deleteGroup(chatId: string): Promise<boolean> {
  const before = getState();
  const index = before.chats.findIndex((c) => c.id === chatId);
  const chat = before.chats[index];
  const messages = before.messages.get(chatId);
  const routines = before.routines.filter((r) => r.chatId === chatId);
  removeChat(chatId);
  try {
    await deleteChat(chatId);
    showToast({ de: 'Gruppe gelöscht.', en: 'Group deleted.' });
    return true;
  } catch (error) {
    if (chat) {
      update((s) => ({
        chats: s.chats.some((c) => c.id === chatId) ? s.chats : [...s.chats.slice(0, index), chat, ...s.chats.slice(index)],
        messages: messages ? s.messages.with(chatId, messages) : s.messages,
        routines: [...s.routines.filter((r) => r.chatId !== chatId), ...routines],
      }));
    }
    fail(error, { de: 'Die Gruppe wurde nicht gelöscht.', en: 'The group was not deleted.' });
    return false;
  }
}

/** Puts the page of messages before the oldest loaded one in front; answers how many were added. */
export async function loadOlderMessages(chatId: string): Promise<number> {
  const oldest = getState()
    .messages.get(chatId)
    ?.find((m) => m.sentAt);
  if (!oldest?.sentAt) return 0;
  try {
    const answer = await getOlderMessages(chatId, oldest.sentAt);
    const older = required(answer?.messages).map(normalizeMessage);
    let added = 0;
    update((s) => {
      const list = s.messages.get(chatId) ?? [];
      const known = new Set(list.map((m) => m.id));
      const fresh = older.filter((m) => !known.has(m.id));
      added = fresh.length;
      return { messages: s.messages.with(chatId, [...fresh, ...list]) };
    });
    return added;
  } catch {
    return 0;
  }
}

/** Sends the person's decision; an expired or already decided approval keeps it on screen. */
export async function decideApproval(messageId: string, decision: 'approve' | 'decline'): Promise<void> {
  const { messages } = getState();
  const position = messages.find(messageId);
  const before = position && messages.get(position.chatId)?.[position.index];
  if (before?.kind !== 'approval' || before.state !== 'pending' || !before.approvalId) return;
  patchMessage(messageId, (m) => ({ ...m, state: decision === 'approve' ? 'approved' : 'declined', decidedBy: getState().me }));
  try {
    await postApproval(before.approvalId, decision);
  } catch (error) {
    const stays = error instanceof ApiError && (error.code === 'expired' || error.code === 'already_decided');
    if (!stays) patchMessage(messageId, () => before);
    fail(error, { de: 'Die Entscheidung kam nicht an.', en: 'The decision did not go through.' });
  }
}
