import type { Db } from '../db.ts';
import { parsePair, type TextPair } from './text.ts';

export interface Call {
  id: string;
  botId: string;
  chatId: string;
  direction: 'in' | 'out';
  counterpart: string;
  number: string;
  state: 'live' | 'done' | 'missed' | 'failed';
  startedAt: number;
  seconds: number;
  task: TextPair;
  /** What went wrong; absent when nothing did. */
  result?: TextPair;
  transcript: { who: 'bot' | 'other'; text: TextPair }[];
  hasTranscript: boolean;
  at: string;
  /** The person who approved an outgoing call. */
  placedBy?: string;
}

interface CallRow {
  id: string;
  bot_id: string;
  chat_id: string;
  direction: 'in' | 'out';
  counterpart: string;
  number: string;
  state: Call['state'];
  started_at: number;
  seconds: number;
  task: string;
  result: string;
  transcript: string;
  at: string;
  placed_by: string | null;
}

/** The record as the app reads it: `result` and `placedBy` only when there is one. */
const callRecord = (row: CallRow): Call => ({
  id: row.id,
  botId: row.bot_id,
  chatId: row.chat_id,
  direction: row.direction,
  counterpart: row.counterpart,
  number: row.number,
  state: row.state,
  startedAt: row.started_at,
  seconds: row.seconds,
  task: parsePair(row.task),
  ...(parsePair(row.result).de ? { result: parsePair(row.result) } : {}),
  transcript: JSON.parse(row.transcript) as Call['transcript'],
  hasTranscript: row.transcript !== '[]',
  at: row.at,
  ...(row.placed_by ? { placedBy: row.placed_by } : {}),
});

export function saveCall(db: Db, workspaceId: string, call: Call): void {
  db.prepare(
    `INSERT INTO calls (id, workspace_id, bot_id, chat_id, direction, counterpart, number, state, started_at,
                        seconds, task, result, transcript, at, placed_by)
     VALUES (@id, @workspaceId, @botId, @chatId, @direction, @counterpart, @number, @state, @startedAt,
             @seconds, @task, @result, @transcript, @at, @placedBy)
     ON CONFLICT (id) DO UPDATE SET state = excluded.state, seconds = excluded.seconds, started_at = excluded.started_at,
       result = excluded.result, transcript = excluded.transcript`,
  ).run({
    id: call.id,
    botId: call.botId,
    chatId: call.chatId,
    direction: call.direction,
    counterpart: call.counterpart,
    number: call.number,
    state: call.state,
    startedAt: call.startedAt,
    seconds: call.seconds,
    at: call.at,
    placedBy: call.placedBy ?? null,
    workspaceId,
    task: JSON.stringify(call.task),
    result: JSON.stringify(call.result ?? { de: '', en: '' }),
    transcript: JSON.stringify(call.transcript),
  });
}

/** The calls of the chats this person sees, newest first. */
export function visibleCalls(db: Db, workspaceId: string, personId: string): Call[] {
  const rows = db
    .prepare(
      `SELECT k.* FROM calls k JOIN chats c ON c.id = k.chat_id
       WHERE k.workspace_id = ? AND (c.person_id IS NULL OR c.person_id = ?) ORDER BY k.at DESC`,
    )
    .all(workspaceId, personId) as CallRow[];
  return rows.map(callRecord);
}
