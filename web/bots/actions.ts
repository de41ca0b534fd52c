// Bot actions: change the store where the result is obvious, call the cloud, merge the
// answer, and on failure put the earlier values back and explain in a toast.
import type { Body, CreateBot, EditBot, TextPair } from '@marn/contract';
import { required } from '../core/api';
import { deleteBot as deleteBotRequest, patchBot as patchBotRequest, postBot } from '../core/endpoints';
import { bothLanguages } from '../core/records';
import { patchBot, removeBot, upsertBot, upsertChat } from '../core/reducers';
import { botById } from '../core/selectors';
import { getState, update } from '../core/store';
import { errorText, showToast } from '../core/toast';
import type { Bot } from '../core/types';

const NOT_SAVED: TextPair = { de: 'Nicht gespeichert.', en: 'Not saved.' };

function fail(error: unknown, fallback: TextPair): void {
  showToast(errorText(error, fallback));
}

export type NewBotFields = Omit<Body<typeof CreateBot>, 'lang'>;

/** Creates the bot with the person's direct chat; answers the chat's id, or nothing. */
export async function createBot(fields: NewBotFields): Promise<string | undefined> {
  try {
    const answer = await postBot({ ...fields, name: fields.name.trim(), instructions: fields.instructions.trim(), lang: getState().lang });
    upsertBot(required(answer?.bot));
    if (answer?.chat) upsertChat(answer.chat);
    return answer?.chat?.id;
  } catch (error) {
    fail(error, { de: 'Der Bot wurde nicht angelegt.', en: 'The bot was not created.' });
    return undefined;
  }
}

/** The fields a bot page changes; texts are given in one language for both. */
export type BotChanges = Omit<Body<typeof EditBot>, 'role' | 'instructions'> & { role?: string; instructions?: string };

/** How the changes look on the local copy until the cloud's copy arrives. */
export function localPatch(changes: BotChanges): Partial<Bot> {
  const { role, instructions, computerId, model, ...plain } = changes;
  return {
    ...plain,
    ...(role !== undefined && { role: bothLanguages(role) }),
    ...(instructions !== undefined && { instructions: bothLanguages(instructions) }),
    ...(computerId !== undefined && { computerId: computerId ?? '' }),
    ...(model !== undefined && { model: { name: model, source: 'own-key' } }),
  };
}

function replaceBot(bot: Bot): void {
  update((s) => ({ bots: s.bots.map((b) => (b.id === bot.id ? bot : b)) }));
}

/**
 * Applies the changes to the local bot at once and sends exactly them; on failure the
 * bot is put back as it was. Answers whether the cloud took them.
 */
export async function updateBot(botId: string, changes: BotChanges): Promise<boolean> {
  const before = botById(getState(), botId);
  if (!before) return false;
  patchBot(botId, localPatch(changes));
  try {
    upsertBot(required((await patchBotRequest(botId, changes))?.bot));
    return true;
  } catch (error) {
    replaceBot(before);
    fail(error, NOT_SAVED);
    return false;
  }
}

export async function togglePin(botId: string): Promise<void> {
  const bot = botById(getState(), botId);
  if (!bot) return;
  await updateBot(botId, { pinned: !bot.pinned });
}

/** Removes the bot with its direct chats at once, and puts everything back when the cloud refuses. */
export async function deleteBot(botId: string): Promise<boolean> {
  const { bots, chats, messages, routines } = getState();
  const chatIds = chats.filter((c) => c.kind === 'bot' && c.members.includes(botId)).map((c) => c.id);
  removeBot(botId, chatIds);
  try {
    await deleteBotRequest(botId);
    showToast({ de: 'Bot gelöscht.', en: 'Bot deleted.' });
    return true;
  } catch (error) {
    update(() => ({ bots, chats, messages, routines }));
    fail(error, { de: 'Der Bot wurde nicht gelöscht.', en: 'The bot was not deleted.' });
    return false;
  }
}
