import type { Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { getBot, type Bot } from '../data/bots.ts';
import type { Db } from '../db.ts';
import { notFound } from '../http/errors.ts';

/** Tells the workspace about the bot as it is now; answers it. */
export function announceBot(cloud: Cloud, workspaceId: string, botId: string): Bot {
  const bot = getBot(cloud.db, workspaceId, botId)!;
  cloud.publish(workspaceId, { type: 'bot.updated', bot });
  return bot;
}

/** The bot of the member's workspace; `not_found` for any other id. */
export function botOf(db: Db, member: Member, botId: string): Bot {
  const bot = getBot(db, member.workspaceId, botId);
  if (!bot) throw notFound('bot');
  return bot;
}
