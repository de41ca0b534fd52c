// Chats and messages: sending, the older pages, groups and approvals.
import Type from 'typebox';
import { CHAT_TITLE_MAX, CHAT_TOPIC_MAX, MESSAGE_TEXT_MAX } from './limits.js';
import { Chat, Message } from './records.js';
import { body, closed, visibleText } from './schema.js';

const CHAT_TITLE = visibleText(CHAT_TITLE_MAX);
const CHAT_TOPIC = Type.String({ maxLength: CHAT_TOPIC_MAX });
const CHAT_BOTS = Type.Array(Type.String({ minLength: 1, maxLength: 64 }), { maxItems: 50, uniqueItems: true });

export const SendMessage = {
  body: body({ text: visibleText(MESSAGE_TEXT_MAX) }, closed),
  answer: Type.Object({ message: Message }),
};

export const OlderMessages = {
  /** `before`: the `at` of the oldest message held; without it, the newest page. */
  query: Type.Object({ before: Type.Optional(Type.String({ pattern: '^\\d{4}-\\d\\d-\\d\\dT[\\d:.]+Z$' })) }),
  answer: Type.Object({ messages: Type.Array(Message) }),
};

export const CreateGroup = {
  body: body({ title: CHAT_TITLE, bots: CHAT_BOTS, topic: Type.Optional(CHAT_TOPIC) }, closed),
  answer: Type.Object({ chat: Chat }),
};

export const EditGroup = {
  /** An empty topic clears it. */
  body: body({ title: Type.Optional(CHAT_TITLE), topic: Type.Optional(CHAT_TOPIC), bots: Type.Optional(CHAT_BOTS) }, closed),
  answer: Type.Object({ chat: Chat }),
};

export const DecideApproval = {
  body: body({ decision: Type.Enum(['approve', 'decline']) }, closed),
};

export const OpenBotChat = {
  answer: Type.Object({ chat: Chat }),
};
