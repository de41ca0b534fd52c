import type { Cloud } from '../cloud.ts';
import { getBot, type Bot } from '../data/bots.ts';
import { chatById, type Chat } from '../data/chats.ts';
import { dueRoutines, getRoutine, routineRecord, routinesOfWorkspace, setNextRun, setRunState, workspaceZone, type Routine } from '../data/routines.ts';
import { Cancelled } from '../tasks.ts';
import { postMessage } from './conversation.ts';
import { nextRunAt } from './routine-schedule.ts';

/** How often the scheduler looks for due routines. */
const TICK_MS = 1000;

/** Whoever writes a bot's answer to a routine's prompt; a run lasts until the answer is written. */
export interface Responder {
  respond(chat: Chat, bot: Bot, text: string): Promise<void>;
}

/** Tells the workspace about the routine as it is now; answers its record, none once it is gone. */
export function announceRoutine(cloud: Cloud, workspaceId: string, routineId: string): ReturnType<typeof routineRecord> | undefined {
  const routine = getRoutine(cloud.db, workspaceId, routineId);
  if (!routine) return undefined;
  const record = routineRecord(routine);
  cloud.publish(workspaceId, { type: 'routine.updated', routine: record });
  return record;
}

/** When the routine runs next from now; never while it is off. */
export const plannedRun = (cloud: Cloud, routine: Routine) =>
  routine.enabled ? nextRunAt(routine, workspaceZone(cloud.db, routine.workspaceId), cloud.clock.now()) : null;

/** Plans every routine of the workspace again, after its time zone changed. */
export function rescheduleWorkspace(cloud: Cloud, workspaceId: string): void {
  for (const routine of routinesOfWorkspace(cloud.db, workspaceId)) {
    setNextRun(cloud.db, routine.id, plannedRun(cloud, routine));
    announceRoutine(cloud, workspaceId, routine.id);
  }
}

/** One run: the routine's card in its chat, then the bot's answer to its prompt, written by the demo bot. */
export async function runRoutine(cloud: Cloud, demo: Responder, routine: Routine): Promise<void> {
  const startedAt = cloud.clock.now();
  setRunState(cloud.db, routine.id, 'running', startedAt);
  announceRoutine(cloud, routine.workspaceId, routine.id);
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
  announceRoutine(cloud, routine.workspaceId, routine.id);
}

/** Runs due routines until the server closes; each run's next time is planned before it starts. */
export function startScheduler(cloud: Cloud, demo: Responder): void {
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
