import { ById, CreateRoutine, EditRoutine } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { isAdmin, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { postMessage } from '../conversation.ts';
import { randomId } from '../crypto.ts';
import { getBot } from '../data/bots.ts';
import { chatById, directChat, insertChat, visibleChat } from '../data/chats.ts';
import {
  deleteRoutine,
  dueRoutines,
  getRoutine,
  insertRoutine,
  routineRecord,
  routinesOfWorkspace,
  saveRoutine,
  setNextRun,
  setRunState,
  workspaceZone,
  type Routine,
} from '../data/routines.ts';
import { pair } from '../data/text.ts';
import type { DemoBots } from '../demo/bots.ts';
import { forbidden, invalidInput, notFound } from '../http/errors.ts';
import { Cancelled } from '../tasks.ts';
import { announceChat, newDirectChat } from './chats.ts';
import { nextRunAt } from './routine-schedule.ts';

/** How often the scheduler looks for due routines. */
const TICK_MS = 1000;

function announce(cloud: Cloud, workspaceId: string, routineId: string): ReturnType<typeof routineRecord> | undefined {
  const routine = getRoutine(cloud.db, workspaceId, routineId);
  if (!routine) return undefined;
  const record = routineRecord(routine);
  cloud.publish(workspaceId, { type: 'routine.updated', routine: record });
  return record;
}

const plannedRun = (cloud: Cloud, routine: Routine) =>
  routine.enabled ? nextRunAt(routine, workspaceZone(cloud.db, routine.workspaceId), cloud.clock.now()) : null;

/** Plans every routine of the workspace again, after its time zone changed. */
export function rescheduleWorkspace(cloud: Cloud, workspaceId: string): void {
  for (const routine of routinesOfWorkspace(cloud.db, workspaceId)) {
    setNextRun(cloud.db, routine.id, plannedRun(cloud, routine));
    announce(cloud, workspaceId, routine.id);
  }
}

/** One run: the routine's card in its chat, then the bot's answer to its prompt, written by the demo bot. */
async function runRoutine(cloud: Cloud, demo: DemoBots, routine: Routine): Promise<void> {
  const startedAt = cloud.clock.now();
  setRunState(cloud.db, routine.id, 'running', startedAt);
  announce(cloud, routine.workspaceId, routine.id);
  let status: 'done' | 'failed' = 'failed';
  try {
    const chat = chatById(cloud.db, routine.chatId);
    const bot = getBot(cloud.db, routine.workspaceId, routine.botId);
    if (chat && bot) {
      postMessage(cloud, chat, 'system', 'routine', { title: routine.title, prompt: routine.prompt, botId: bot.id });
      await demo.respond(chat, bot, routine.prompt);
      status = 'done';
    }
  } catch (error) {
    if (error instanceof Cancelled) return;
    console.error('routine run failed:', error);
  }
  setRunState(cloud.db, routine.id, status, startedAt);
  announce(cloud, routine.workspaceId, routine.id);
}

/** Runs due routines until the server closes; each run's next time is planned before it starts. */
export function startScheduler(cloud: Cloud, demo: DemoBots): void {
  cloud.tasks.run(async () => {
    for (;;) {
      await cloud.tasks.wait(TICK_MS);
      for (const routine of dueRoutines(cloud.db, cloud.clock.now())) {
        setNextRun(cloud.db, routine.id, plannedRun(cloud, routine));
        cloud.tasks.run(() => runRoutine(cloud, demo, routine));
      }
    }
  });
}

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
    const { botId, chatId, title, prompt, kind, time, day } = request.body;
    const bot = getBot(db, member.workspaceId, botId);
    if (!bot) throw invalidInput('botId', 'botId names no bot of this workspace.');
    const routine: Routine = {
      id: randomId('r_'),
      workspaceId: member.workspaceId,
      botId,
      chatId: resultChat(cloud, member, botId, bot.name, chatId),
      title: pair(title.trim()),
      prompt: prompt.trim(),
      kind,
      time: kind === 'hourly' ? `00:${time.slice(3)}` : time,
      day,
      enabled: true,
      nextRunAt: null,
      createdBy: member.person.id,
    };
    routine.nextRunAt = plannedRun(cloud, routine);
    insertRoutine(db, routine, cloud.clock.now());
    return { routine: announce(cloud, member.workspaceId, routine.id)! };
  });

  app.patch('/api/routines/:id', { schema: { params: ById, body: EditRoutine.body, response: { 200: EditRoutine.answer } } }, async (request) => {
    const member = memberOf(request);
    const routine = ownRoutine(cloud, member, request.params.id);
    const { title, prompt, ...schedule } = request.body;
    const changed: Routine = {
      ...routine,
      ...schedule,
      ...(title === undefined ? {} : { title: pair(title.trim()) }),
      ...(prompt === undefined ? {} : { prompt: prompt.trim() }),
    };
    if (changed.kind === 'hourly') changed.time = `00:${changed.time.slice(3)}`;
    changed.nextRunAt = plannedRun(cloud, changed);
    saveRoutine(db, changed);
    return { routine: announce(cloud, member.workspaceId, routine.id)! };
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
