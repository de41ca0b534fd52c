// What a bot keeps: memories (shown at once, put back on failure), and its
// number (the phone tab shows those failures itself).
import type { Body, ChangeNumber, Memory, TextPair } from '@marn/contract';
import { ApiError, required } from '../core/api';
import { deleteBotPhone, deleteMemory, getPhoneNumbers, patchBotPhone, postBotPhone, postMemory } from '../core/endpoints';
import { upsertBot } from '../core/reducers';
import { update } from '../core/store';
import { errorText, showToast } from '../core/toast';

function setMemories(botId: string, change: (list: Memory[]) => Memory[]): void {
  update((s) => ({ memories: { ...s.memories, [botId]: change(s.memories[botId] ?? []) } }));
}

const MEMORY_FULL: TextPair = {
  de: 'Das Gedächtnis ist voll (200 Einträge). Lösch zuerst etwas, das nicht mehr stimmt.',
  en: 'The memory is full (200 entries). Remove something outdated first.',
};

/** Answers whether the memory was kept; it goes to the front of the bot's list. */
export async function addMemory(botId: string, text: string, isPrivate: boolean): Promise<boolean> {
  try {
    const memory = required((await postMemory(botId, text, isPrivate))?.memory);
    setMemories(botId, (list) => [memory, ...list.filter((m) => m.id !== memory.id)]);
    return true;
  } catch (error) {
    showToast(error instanceof ApiError && error.code === 'limit_reached' ? MEMORY_FULL : errorText(error, { de: 'Nicht gemerkt.', en: 'Not saved.' }));
    return false;
  }
}

/** Forgets at once, with an undo that keeps the same text again as a new memory. */
export async function forgetMemory(botId: string, memory: Memory): Promise<void> {
  let before: Memory[] = [];
  setMemories(botId, (list) => {
    before = list;
    return list.filter((m) => m.id !== memory.id);
  });
  try {
    await deleteMemory(memory.id);
    showToast({ de: 'Vergessen.', en: 'Forgotten.' }, () => void addMemory(botId, memory.text, memory.private));
  } catch (error) {
    setMemories(botId, () => before);
    showToast(errorText(error, { de: 'Nicht vergessen.', en: 'Not forgotten.' }));
  }
}

export const loadNumbers = async () => required(await getPhoneNumbers()).numbers;

export async function giveNumber(botId: string, numberId: number): Promise<void> {
  upsertBot(required((await postBotPhone(botId, numberId))?.bot));
}

export async function changeNumber(botId: string, change: Body<typeof ChangeNumber>): Promise<void> {
  upsertBot(required((await patchBotPhone(botId, change))?.bot));
}

export async function removeNumber(botId: string): Promise<void> {
  upsertBot(required((await deleteBotPhone(botId))?.bot));
}
