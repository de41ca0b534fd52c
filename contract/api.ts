// Every call between the front end and the cloud: its body, query and answer.
// Bodies are closed: a field not listed is refused, as is a wrong type or a
// missing field. Texts that the cloud trims are checked for a visible
// character (`NOT_BLANK`); their lengths count the text as sent.
import Type, { type Static } from 'typebox';
import {
  ASK_RULE_MAX,
  ASK_RULES_MAX,
  BOT_INSTRUCTIONS_MAX,
  BOT_ROLE_MAX,
  CHAT_TITLE_MAX,
  CHAT_TOPIC_MAX,
  COMPUTER_NAME_MAX,
  type FailureCode,
  MESSAGE_TEXT_MAX,
} from './limits.js';
import { Bootstrap, Bot, Call, Chat, Computer, Lang, Message, RunnerCommands, Shape } from './records.js';

const body = Type.Object;
const closed = { additionalProperties: false } as const;
const NOT_BLANK = '\\S';

/** A text that must hold more than white space. */
const visibleText = (maxLength: number) => Type.String({ maxLength, pattern: NOT_BLANK });

/** The id in the path of a call on one record. */
export const ById = Type.Object({ id: Type.String() });

/** The body of every failure. */
export const Failure = Type.Object({
  /** Machine code, one of `FAILURE_CODES`, such as `invalid_input` or `not_found`. */
  error: Type.String(),
  /** Text for the person. */
  message: Type.String(),
  /** Detail, for `invalid_input` the field that was refused. */
  reason: Type.Optional(Type.String()),
});
export type Failure = Static<typeof Failure> & { error: FailureCode };

// Sign-in

export const LoginStart = {
  body: body(
    {
      /** base64url of the SHA-256 digest of the secret (PKCE S256). */
      challenge: Type.String({ pattern: '^[A-Za-z0-9_-]{43}$' }),
      /** The desktop program's loopback callback, or a page's `/auth/done`. */
      returnTo: Type.String({ maxLength: 300 }),
    },
    closed,
  ),
  answer: Type.Object({ loginId: Type.String(), loginUrl: Type.String() }),
};

export const LoginExchange = {
  body: body(
    {
      loginId: Type.String({ minLength: 1, maxLength: 64 }),
      code: Type.String({ minLength: 1, maxLength: 64 }),
      secret: Type.String({ minLength: 43, maxLength: 128, pattern: '^[A-Za-z0-9._~-]+$' }),
      /** `Desktop-App` or `Browser`. */
      device: visibleText(40),
    },
    closed,
  ),
  answer: Type.Object({ token: Type.String() }),
};

export const AuthConfig = {
  answer: Type.Object({ hubUrl: Type.String(), registerUrl: Type.String() }),
};

// Workspace

export const GetBootstrap = { answer: Bootstrap };

// Chats and messages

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

// Bots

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

// Calls

export const GetCall = { answer: Type.Object({ call: Call }) };

// Computers

const COMPUTER_NAME = visibleText(COMPUTER_NAME_MAX);

/** A new runner key; it is shown once and kept by the cloud only as a digest. */
export const RenewComputerKey = {
  answer: Type.Object({ token: Type.String(), commands: RunnerCommands }),
};

export const CreateComputer = {
  body: body({ name: COMPUTER_NAME }, closed),
  answer: Type.Object({ computer: Computer, token: Type.String(), commands: RunnerCommands }),
};

export const RenameComputer = {
  body: body({ name: COMPUTER_NAME }, closed),
  answer: Type.Object({ computer: Computer }),
};
