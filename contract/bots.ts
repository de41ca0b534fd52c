// What a bot keeps besides its settings: memories, follow-ups and its phone number.
import Type, { type Static } from 'typebox';
import { MEMORY_TEXT_MAX } from './limits.js';
import { Bot, Followup, Memory } from './records.js';

const closed = { additionalProperties: false } as const;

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
