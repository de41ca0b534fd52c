// The front end's door to the desktop shell. The call, event and opener modules are
// loaded on first use, so the browser version never downloads them.
import type { Command, CommandArgs, Commands, Events } from './commands';
import type { Unlisten } from './event';
import type { BridgeEvent } from './types';

export type { EngineStatus, LoginReturn, RunnerLogLine, UpdateInfo } from './commands';
export type { BridgeEvent, Unlisten };

/** True inside the desktop window: the shell injects its bridge object there and nowhere else. */
export function isDesktop(): boolean {
  return typeof window !== 'undefined' && window.__MARN__ !== undefined;
}

/** The local runner needs a desktop; phones and tablets never get it. */
export function canRunLocally(): boolean {
  return isDesktop() && !/android|iphone|ipad/i.test(navigator.userAgent);
}

export async function invoke<C extends Command>(cmd: C, ...args: CommandArgs<C>): Promise<Commands[C]['answer']> {
  return (await import('./core')).invoke(cmd, ...args);
}

export async function listen<E extends keyof Events>(event: E, handler: (e: BridgeEvent<Events[E]>) => void): Promise<Unlisten> {
  return (await import('./event')).listen(event, handler);
}

export async function openUrl(url: string): Promise<void> {
  return (await import('./opener')).openUrl(url);
}

/** Opens an address outside the app: the system's opener on the desktop, a new tab in a browser. */
export async function openExternal(url: string): Promise<void> {
  if (isDesktop()) await openUrl(url);
  else window.open(url, '_blank', 'noopener');
}

export interface BridgeFailure {
  code: string;
  detail: string;
}

const asText = (value: unknown) => (value === undefined || value === null ? '' : String(value));

/** Whatever a command rejected with, as one failure: `{code, detail}` objects keep their code, plain texts and other values get `failed`. */
export function normaliseFailure(rejection: unknown): BridgeFailure {
  if (typeof rejection === 'object' && rejection !== null && 'code' in rejection) {
    const { code, detail } = rejection as { code: unknown; detail?: unknown };
    return { code: asText(code), detail: asText(detail) };
  }
  return { code: 'failed', detail: asText(rejection) };
}
