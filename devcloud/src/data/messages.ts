import type { MessageKind } from '../../../contract/index.ts';
import type { Db } from '../db.ts';

/** A message as stored and sent: the common fields plus those of its kind. */
export type Message = {
  id: string;
  chatId: string;
  author: string;
  kind: MessageKind;
  at: string;
} & Record<string, unknown>;

export const PAGE_SIZE = 100;

interface MessageRow {
  id: string;
  chat_id: string;
  author: string;
  kind: MessageKind;
  body: string;
  at: string;
}

const messageRecord = (row: MessageRow): Message => ({
  ...(JSON.parse(row.body) as Record<string, unknown>),
  id: row.id,
  chatId: row.chat_id,
  author: row.author,
  kind: row.kind,
  at: row.at,
});

function bodyOf(message: Message): string {
  const { id: _id, chatId: _chatId, author: _author, kind: _kind, at: _at, ...body } = message;
  return JSON.stringify(body);
}

export function insertMessage(db: Db, message: Message): void {
  db.prepare('INSERT INTO messages (id, chat_id, author, kind, body, at) VALUES (?, ?, ?, ?, ?, ?)').run(
    message.id,
    message.chatId,
    message.author,
    message.kind,
    bodyOf(message),
    message.at,
  );
}

/** Replaces the kind's fields of a stored message. */
export function saveMessage(db: Db, message: Message): void {
  db.prepare('UPDATE messages SET body = ? WHERE id = ?').run(bodyOf(message), message.id);
}

export function getMessage(db: Db, messageId: string): Message | undefined {
  const row = db.prepare('SELECT * FROM messages WHERE id = ?').get(messageId) as MessageRow | undefined;
  return row ? messageRecord(row) : undefined;
}

/** Up to one page of a chat's messages, oldest first: the newest ones, or the newest older than `before`. */
export function pageOfMessages(db: Db, chatId: string, before?: string): Message[] {
  const rows = db
    .prepare(`SELECT * FROM messages WHERE chat_id = ? AND at < ? ORDER BY at DESC, seq DESC LIMIT ${PAGE_SIZE}`)
    .all(chatId, before ?? '\uffff') as MessageRow[];
  return rows.reverse().map(messageRecord);
}
