import { ById, CreateRoutine, EditRoutine } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { isAdmin, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { randomId } from '../crypto.ts';
import { getBot } from '../data/bots.ts';
import { directChat, insertChat, visibleChat } from '../data/chats.ts';
import { deleteRoutine, getRoutine, insertRoutine, saveRoutine, type Routine } from '../data/routines.ts';
import { pair } from '../data/text.ts';
import type { DemoBots } from '../demo/bots.ts';
import { announceChat, newDirectChat } from '../domain/chats.ts';
import { checkedSchedule } from '../domain/routine-schedule.ts';
import { announceRoutine, plannedRun, runRoutine } from '../domain/routines.ts';
import { forbidden, invalidInput, notFound } from '../http/errors.ts';

/** A routine the person may change: its creator, or an owner or admin. */
function ownRoutine(cloud: Cloud, member: Member, routineId: string): Routine {
  const routine = getRoutine(cloud.db, member.workspaceId, routineId);
  if (!routine) throw notFound('routine');
  if (routine.createdBy !== member.person.id && !isAdmin(member)) throw forbidden("Only the routine's creator or an admin can change it.");
  return routine;
}

/** The chat for a new routine's results: a chat the person sees with the bot in it, or their direct chat with the bot. */
function resultChat(cloud: Cloud, member: Member, botId: string, botName: string, chatId: string | undefined): string {
  if (chatId !== undefined) {
    const chat = visibleChat(cloud.db, member.workspaceId, member.person.id, chatId);
    if (chat?.botIds.includes(botId)) return chat.id;
    throw invalidInput('chatId', 'chatId names no chat of yours with this bot.');
  }
  const existing = directChat(cloud.db, member.person.id, botId);
  if (existing) return existing.id;
  const chat = newDirectChat(member, botId, botName);
  insertChat(cloud.db, chat, cloud.clock.now());
  announceChat(cloud, chat, 'chat.created');
  return chat.id;
}

export function routineRoutes(app: App, cloud: Cloud, demo: DemoBots): void {
  const { db } = cloud;

  app.post('/api/routines', { schema: { body: CreateRoutine.body, response: { 200: CreateRoutine.answer } } }, async (request) => {
    const member = memberOf(request);
    const { botId, chatId, title, prompt, ...asked } = request.body;
    const schedule = checkedSchedule(asked);
    const bot = getBot(db, member.workspaceId, botId);
    if (!bot) throw invalidInput('botId', 'botId names no bot of this workspace.');
    const routine: Routine = {
      id: randomId('r_'),
      workspaceId: member.workspaceId,
      botId,
      chatId: resultChat(cloud, member, botId, bot.name, chatId),
      title: pair(title.trim()),
      prompt: prompt.trim(),
      ...schedule,
      enabled: true,
      nextRunAt: null,
      createdBy: member.person.id,
    };
    routine.nextRunAt = plannedRun(cloud, routine);
    insertRoutine(db, routine, cloud.clock.now());
    return { routine: announceRoutine(cloud, member.workspaceId, routine.id)! };
  });

  app.patch('/api/routines/:id', { schema: { params: ById, body: EditRoutine.body, response: { 200: EditRoutine.answer } } }, async (request) => {
    const member = memberOf(request);
    const routine = ownRoutine(cloud, member, request.params.id);
    const { title, prompt, ...schedule } = request.body;
    const merged: Routine = {
      ...routine,
      ...schedule,
      ...(title === undefined ? {} : { title: pair(title.trim()) }),
      ...(prompt === undefined ? {} : { prompt: prompt.trim() }),
    };
    // Only a change of the rhythm or time is held to the schedule's rule, so an older routine can still be paused.
    const changed = schedule.kind === undefined && schedule.time === undefined ? merged : checkedSchedule(merged);
    changed.nextRunAt = plannedRun(cloud, changed);
    saveRoutine(db, changed);
    return { routine: announceRoutine(cloud, member.workspaceId, routine.id)! };
  });

  app.post('/api/routines/:id/run', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    const routine = ownRoutine(cloud, member, request.params.id);
    cloud.tasks.run(() => runRoutine(cloud, demo, routine));
    return reply.code(202).send();
  });

  app.delete('/api/routines/:id', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    const routine = ownRoutine(cloud, member, request.params.id);
    deleteRoutine(db, routine.id);
    cloud.publish(member.workspaceId, { type: 'routine.deleted', id: routine.id });
    return reply.code(204).send();
  });
}
