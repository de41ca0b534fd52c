// Bot actions: change the store where the result is obvious, call the cloud, merge the
// answer, and on failure put the earlier values back and explain in a toast.
import type { TextPair } from '@marn/contract';
import { required } from '../core/api';
import { postBot } from '../core/endpoints';
import { upsertBot, upsertChat } from '../core/reducers';
import { getState } from '../core/store';
import { errorText, showToast } from '../core/toast';

function fail(error: unknown, fallback: TextPair): void {
  showToast(errorText(error, fallback));
}

export interface NewBotFields {
  name: string;
  shape: string;
  color: string;
  role: string;
  instructions: string;
  model: string;
}

/** Creates the bot with the person's direct chat; answers the chat's id, or nothing. */
export async function createBot(fields: NewBotFields): Promise<string | undefined> {
  try {
    const answer = await postBot({ ...fields, name: fields.name.trim(), instructions: fields.instructions.trim() }, getState().lang);
    upsertBot(required(answer?.bot));
    if (answer?.chat) upsertChat(answer.chat);
    return answer?.chat?.id;
  } catch (error) {
    fail(error, { de: 'Der Bot wurde nicht angelegt.', en: 'The bot was not created.' });
    return undefined;
  }
}
