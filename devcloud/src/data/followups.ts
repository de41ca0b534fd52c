import type { Db } from '../db.ts';

interface FollowupRow {
  id: string;
  note: string;
  due_at: string;
  chat_id: string;
}

const followupRecord = (row: FollowupRow) => ({ id: row.id, note: row.note, dueAt: row.due_at, chatId: row.chat_id });

/** The bot's open follow-ups in the chats this person sees, soonest first. */
export function followupsOf(db: Db, botId: string, personId: string) {
  const rows = db
    .prepare(
      `SELECT f.* FROM followups f JOIN chats c ON c.id = f.chat_id
       WHERE f.bot_id = ? AND (c.person_id IS NULL OR c.person_id = ?) ORDER BY f.due_at, f.rowid`,
    )
    .all(botId, personId) as FollowupRow[];
  return rows.map(followupRecord);
}

/** A follow-up in a chat this person sees, with its bot and workspace. */
export function visibleFollowup(db: Db, followupId: string, personId: string): { botId: string; workspaceId: string } | undefined {
  return db
    .prepare(
      `SELECT f.bot_id AS botId, c.workspace_id AS workspaceId FROM followups f JOIN chats c ON c.id = f.chat_id
       WHERE f.id = ? AND (c.person_id IS NULL OR c.person_id = ?)`,
    )
    .get(followupId, personId) as { botId: string; workspaceId: string } | undefined;
}

export function insertFollowup(db: Db, followup: { id: string; botId: string; chatId: string; note: string; dueAt: string }): void {
  db.prepare('INSERT INTO followups (id, bot_id, chat_id, note, due_at) VALUES (?, ?, ?, ?, ?)').run(
    followup.id,
    followup.botId,
    followup.chatId,
    followup.note,
    followup.dueAt,
  );
}

export function deleteFollowup(db: Db, followupId: string): void {
  db.prepare('DELETE FROM followups WHERE id = ?').run(followupId);
}
