// Applies each live event to the store, in arrival order, as one update.
import type { LiveEvent } from '@marn/contract';
import { draftOf } from './drafts';
import { bothLanguages, normalizeMessage, statusText } from './records';
import { reloadFollowups, reloadMemories, reloadSpend, reloadUlvarionAi, reloadVault } from './reloads';
import { patchBot, patchMessage, removeBot, removeChat, upsertBot, upsertCall, upsertChat, upsertComputer, upsertMessage, upsertRoutine } from './reducers';
import { getState, update } from './store';
import type { BrowserState, TerminalLine } from './types';

/** The lines a computer's terminal keeps. */
export const TERMINAL_LINES = 400;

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

// A message this batch copied already sits in lists the batch copied too, so it is changed in place.
function patchText(id: string, text: (old: string) => string): void {
  patchMessage(id, (m) => {
    if (m.kind !== 'text') return m;
    const changed = draftOf(m);
    changed.text = bothLanguages(text(m.text?.de ?? ''));
    return changed;
  });
}

// A read of many output lines copies the terminals and the computer's lines once, not once per line.
function appendTerminal(computerId: string, line: TerminalLine): void {
  update((s) => {
    const terminal = draftOf(s.terminal);
    const lines = draftOf(s.terminal[computerId] ?? []);
    lines.push(line);
    if (lines.length > TERMINAL_LINES) lines.splice(0, lines.length - TERMINAL_LINES);
    terminal[computerId] = lines;
    return { terminal };
  });
}

function patchBrowser(computerId: string, fields: Partial<BrowserState>): void {
  update((s) => (s.browser[computerId] ? { browser: { ...s.browser, [computerId]: { ...s.browser[computerId], ...fields } } } : {}));
}

/**
 * Applies one event. `reload` loads the whole workspace again, for `refresh`; it is
 * passed in because loading the workspace is what opens the stream in the first place.
 * Event types this program does not know pass through unapplied.
 */
export function applyEvent(e: LiveEvent, reload: () => void): void {
  switch (e.type) {
    case 'message.created':
    case 'message.updated':
      return upsertMessage(normalizeMessage(e.message));
    case 'message.delta':
      return patchText(e.id, (old) => old + e.text);
    case 'message.done':
      return patchText(e.id, () => e.text);
    case 'bot.status':
      return patchBot(e.botId, { status: e.status, statusText: statusText(e.status) });
    case 'bot.updated':
      return upsertBot(e.bot);
    case 'bot.deleted':
      return removeBot(e.botId, e.chatIds);
    case 'chat.created':
    case 'chat.updated':
      return upsertChat(e.chat);
    case 'chat.deleted':
      return removeChat(e.chatId);
    case 'call.updated':
      return upsertCall(e.call);
    case 'routine.updated':
      return upsertRoutine(e.routine);
    case 'routine.deleted':
      return update((s) => ({ routines: s.routines.filter((r) => r.id !== e.id) }));
    case 'computer.updated':
      return upsertComputer(e.computer);
    case 'computer.deleted':
      return update((s) => ({ computers: s.computers.filter((c) => c.id !== e.id) }));
    case 'computer.output':
      return appendTerminal(e.computerId, { jobId: e.jobId, stream: e.stream, data: e.data });
    case 'browser.frame':
      return patchBrowser(e.computerId, { frame: e.frame });
    case 'browser.control':
      return patchBrowser(e.computerId, { control: e.control });
    case 'vault.changed':
      return coalesce('vault', 150, reloadVault);
    case 'spend.changed':
      return void reloadSpend();
    case 'credit.changed':
      return coalesce('credit', 1000, reloadUlvarionAi);
    case 'memory.changed':
      if (getState().memories[e.botId]) coalesce(`memories:${e.botId}`, 150, () => reloadMemories(e.botId));
      return;
    case 'followup.changed':
      if (getState().followups[e.botId]) coalesce(`followups:${e.botId}`, 150, () => reloadFollowups(e.botId));
      return;
    case 'refresh':
      return reload();
  }
}
