// A bot's calls: creating it and changing its settings, and what it keeps besides them:
// memories, follow-ups and its phone number.
import Type, { type Static } from 'typebox';
import { ASK_RULE_MAX, ASK_RULES_MAX, BOT_INSTRUCTIONS_MAX, BOT_ROLE_MAX, MEMORY_TEXT_MAX } from './limits.js';
import { Bot, Chat, Followup, Lang, Memory, Shape } from './records.js';
import { body, closed, visibleText } from './schema.js';

/** Checked by the cloud itself, which answers `invalid_input` (reason `name`) or `name_taken`. */
const BOT_NAME = Type.String();
const BOT_COLOR = Type.String({ pattern: '^#[0-9a-fA-F]{6}$' });
const BOT_MODEL = Type.String({ minLength: 1, maxLength: 200, pattern: '^[\\w.:/-]+$' });
/** One text for both languages, or a text pair. */
const textOrPair = (maxLength: number) =>
  Type.Union([Type.String({ maxLength }), body({ de: Type.String({ maxLength }), en: Type.String({ maxLength }) }, closed)]);

export const CreateBot = {
  body: body(
    {
      name: BOT_NAME,
      role: Type.String({ maxLength: BOT_ROLE_MAX }),
      instructions: Type.String({ maxLength: BOT_INSTRUCTIONS_MAX }),
      shape: Shape,
      color: BOT_COLOR,
      model: BOT_MODEL,
      /** The language the bot speaks on the phone. */
      lang: Lang,
    },
    closed,
  ),
  answer: Type.Object({ bot: Bot, chat: Type.Optional(Chat) }),
};

export const EditBot = {
  body: body(
    {
      name: Type.Optional(BOT_NAME),
      role: Type.Optional(textOrPair(BOT_ROLE_MAX)),
      instructions: Type.Optional(textOrPair(BOT_INSTRUCTIONS_MAX)),
      shape: Type.Optional(Shape),
      color: Type.Optional(BOT_COLOR),
      model: Type.Optional(BOT_MODEL),
      /** Null or empty takes the computer away. */
      computerId: Type.Optional(Type.Union([Type.String(), Type.Null()])),
      askCommands: Type.Optional(Type.Boolean()),
      askWrites: Type.Optional(Type.Boolean()),
      askMemory: Type.Optional(Type.Boolean()),
      alwaysAsk: Type.Optional(Type.Array(visibleText(ASK_RULE_MAX), { maxItems: ASK_RULES_MAX, uniqueItems: true })),
      alwaysOn: Type.Optional(Type.Boolean()),
      lang: Type.Optional(Lang),
      pinned: Type.Optional(Type.Boolean()),
    },
    closed,
  ),
  answer: Type.Object({ bot: Bot }),
};

/** One of the signed-in person's phone numbers in their Ulvarion account. */
export const PhoneNumber = Type.Object(
  {
    id: Type.Number(),
    number: Type.String(),
    label: Type.String(),
    /** The number can place calls. */
    outbound: Type.Boolean(),
  },
  { additionalProperties: true },
);
export type PhoneNumber = Static<typeof PhoneNumber>;

export const ListMemories = { answer: Type.Object({ memories: Type.Array(Memory) }) };

export const AddMemory = {
  body: Type.Object({ text: Type.String({ minLength: 2, maxLength: MEMORY_TEXT_MAX, pattern: '\\S' }), private: Type.Boolean() }, closed),
  answer: Type.Object({ memory: Memory }),
};

export const ListFollowups = { answer: Type.Object({ followups: Type.Array(Followup) }) };

export const ListPhoneNumbers = { answer: Type.Object({ numbers: Type.Array(PhoneNumber) }) };

const NUMBER_ID = Type.Integer({ minimum: 1 });

export const GiveNumber = {
  body: Type.Object({ numberId: NUMBER_ID }, closed),
  answer: Type.Object({ bot: Bot }),
};

/** One of the two fields; the cloud refuses both or neither. */
export const ChangeNumber = {
  body: Type.Object({ inbound: Type.Optional(Type.Boolean()), numberId: Type.Optional(NUMBER_ID) }, closed),
  answer: Type.Object({ bot: Bot }),
};

export const RemoveNumber = { answer: Type.Object({ bot: Bot }) };
