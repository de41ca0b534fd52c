// Live events: the data of the `marn` events on `GET /api/events`, one JSON
// object each, tagged by `type`.
import Type, { type Static, type TProperties } from 'typebox';
import { Bot, BotStatus, BrowserControl, BrowserFrame, Call, Chat, Computer, Message, Routine } from './records.js';

const event = <T extends string, P extends TProperties>(type: T, fields: P) => Type.Object({ type: Type.Literal(type), ...fields });

export const LiveEvent = Type.Union([
  event('message.created', { message: Message }),
  event('message.updated', { message: Message }),
  /** The next piece of a text message being written. */
  event('message.delta', { id: Type.String(), text: Type.String() }),
  /** The whole text of a text message that is written to the end. */
  event('message.done', { id: Type.String(), text: Type.String() }),
  event('bot.status', { botId: Type.String(), status: BotStatus }),
  event('bot.updated', { bot: Bot }),
  /** `chatIds`: the bot's direct chats, gone with it. */
  event('bot.deleted', { botId: Type.String(), chatIds: Type.Array(Type.String()) }),
  event('chat.created', { chat: Chat }),
  event('chat.updated', { chat: Chat }),
  event('chat.deleted', { chatId: Type.String() }),
  event('call.updated', { call: Call }),
  event('routine.updated', { routine: Routine }),
  event('routine.deleted', { id: Type.String() }),
  event('computer.updated', { computer: Computer }),
  event('computer.deleted', { id: Type.String() }),
  /** One line of a job's output; `cmd` is the command itself. */
  event('computer.output', {
    computerId: Type.String(),
    jobId: Type.String(),
    stream: Type.Enum(['cmd', 'out', 'err']),
    data: Type.String(),
  }),
  event('browser.frame', { computerId: Type.String(), frame: Type.Union([BrowserFrame, Type.Null()]) }),
  event('browser.control', { computerId: Type.String(), control: Type.Union([BrowserControl, Type.Null()]) }),
  event('vault.changed', {}),
  event('spend.changed', {}),
  event('credit.changed', {}),
  event('memory.changed', { botId: Type.String() }),
  event('followup.changed', { botId: Type.String() }),
  /** Everything may have changed: load the workspace again. */
  event('refresh', {}),
]);
export type LiveEvent = Static<typeof LiveEvent>;
export type LiveEventType = LiveEvent['type'];
