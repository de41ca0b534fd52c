// Applies each live event to the store, in arrival order, as one update.
import type { LiveEvent } from './events';
import { bothLanguages, normalizeMessage, statusText } from './records';
import { reloadFollowups, reloadMemories, reloadSpend, reloadUlvarionAi, reloadVault } from './reloads';
import { patchBot, patchMessage, removeBot, removeChat, upsertBot, upsertCall, upsertChat, upsertComputer, upsertMessage, upsertRoutine } from './reducers';
import { getState, update } from './store';
import type { BotRecord, BrowserState, Call, ChatRecord, Computer, Message, Routine, TerminalLine } from './types';

const TERMINAL_LINES = 400;

const coalescing = new Map<string, ReturnType<typeof setTimeout>>();

/** Runs `reload` once, `ms` after the first of a burst of events with the same key. */
function coalesce(key: string, ms: number, reload: () => void): void {
  if (coalescing.has(key)) return;
  coalescing.set(
    key,
    setTimeout(() => {
      coalescing.delete(key);
      reload();
    }, ms),
  );
}

function patchText(id: string, text: (old: string) => string): void {
  patchMessage(id, (m) => (m.kind === 'text' ? { ...m, text: bothLanguages(text(m.text?.de ?? '')) } : m));
}

function appendTerminal(computerId: string, line: TerminalLine): void {
  update((s) => ({ terminal: { ...s.terminal, [computerId]: [...(s.terminal[computerId] ?? []), line].slice(-TERMINAL_LINES) } }));
}

function patchBrowser(computerId: string, fields: Partial<BrowserState>): void {
  update((s) => (s.browser[computerId] ? { browser: { ...s.browser, [computerId]: { ...s.browser[computerId], ...fields } } } : {}));
}

export function applyEvent(e: LiveEvent): void {
  const text = () => String(e.text ?? '');
  switch (e.type) {
    case 'message.created':
    case 'message.updated':
      return upsertMessage(normalizeMessage(e.message as Message));
    case 'message.delta':
      return patchText(String(e.id), (old) => old + text());
    case 'message.done':
      return patchText(String(e.id), text);
    case 'bot.status':
      return patchBot(String(e.botId), { status: String(e.status), statusText: statusText(String(e.status)) });
    case 'bot.updated':
      return upsertBot(e.bot as BotRecord);
    case 'bot.deleted':
      return removeBot(String(e.botId), (e.chatIds as string[]) ?? []);
    case 'chat.created':
    case 'chat.updated':
      return upsertChat(e.chat as ChatRecord);
    case 'chat.deleted':
      return removeChat(String(e.chatId));
    case 'call.updated':
      return upsertCall(e.call as Call);
    case 'routine.updated':
      return upsertRoutine(e.routine as Routine);
    case 'routine.deleted':
      return update((s) => ({ routines: s.routines.filter((r) => r.id !== e.id) }));
    case 'computer.updated':
      return upsertComputer(e.computer as Computer);
    case 'computer.deleted':
      return update((s) => ({ computers: s.computers.filter((c) => c.id !== e.id) }));
    case 'computer.output':
      return appendTerminal(String(e.computerId), { jobId: String(e.jobId), stream: String(e.stream), data: String(e.data) });
    case 'browser.frame':
      return patchBrowser(String(e.computerId), { frame: e.frame });
    case 'browser.control':
      return patchBrowser(String(e.computerId), { control: e.control });
    case 'vault.changed':
      return coalesce('vault', 150, reloadVault);
    case 'spend.changed':
      return void reloadSpend();
    case 'credit.changed':
      return coalesce('credit', 1000, reloadUlvarionAi);
    case 'memory.changed': {
      const botId = String(e.botId);
      if (getState().memories[botId]) coalesce(`memories:${botId}`, 150, () => reloadMemories(botId));
      return;
    }
    case 'followup.changed': {
      const botId = String(e.botId);
      if (getState().followups[botId]) coalesce(`followups:${botId}`, 150, () => reloadFollowups(botId));
      return;
    }
  }
}
