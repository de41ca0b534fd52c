import type { Db } from '../db.ts';

/** An approval waiting for a person; `task` is what the bot does once it is approved. */
export interface Approval<Task> {
  id: string;
  messageId: string;
  botId: string;
  chatId: string;
  task: Task;
  expiresAt: number;
}

interface ApprovalRow {
  id: string;
  message_id: string;
  bot_id: string;
  chat_id: string;
  task: string;
  expires_at: number;
}

export function insertApproval<Task>(db: Db, approval: Approval<Task>): void {
  db.prepare('INSERT INTO approvals (id, message_id, bot_id, chat_id, task, expires_at) VALUES (?, ?, ?, ?, ?, ?)').run(
    approval.id,
    approval.messageId,
    approval.botId,
    approval.chatId,
    JSON.stringify(approval.task),
    approval.expiresAt,
  );
}

export function getApproval<Task>(db: Db, approvalId: string): Approval<Task> | undefined {
  const row = db.prepare('SELECT * FROM approvals WHERE id = ?').get(approvalId) as ApprovalRow | undefined;
  if (!row) return undefined;
  return {
    id: row.id,
    messageId: row.message_id,
    botId: row.bot_id,
    chatId: row.chat_id,
    task: JSON.parse(row.task) as Task,
    expiresAt: row.expires_at,
  };
}
