// The front end's door to the desktop shell. The call, event and opener modules are
// loaded on first use, so the browser version never downloads them.
import type { BridgeEvent } from './types';
import type { Unlisten } from './event';

export type { BridgeEvent, Unlisten };

/** True inside the desktop window: the shell injects its bridge object there and nowhere else. */
export function isDesktop(): boolean {
  return typeof window !== 'undefined' && window.__MARN__ !== undefined;
}

/** The local runner needs a desktop; phones and tablets never get it. */
export function canRunLocally(): boolean {
  return isDesktop() && !/android|iphone|ipad/i.test(navigator.userAgent);
}

export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await import('./core')).invoke<T>(cmd, args);
}

export async function listen<T>(event: string, handler: (e: BridgeEvent<T>) => void): Promise<Unlisten> {
  return (await import('./event')).listen<T>(event, handler);
}

export async function openUrl(url: string): Promise<void> {
  return (await import('./opener')).openUrl(url);
}

export interface BridgeFailure {
  code: string;
  detail: string;
}

/** Makes native failures and framework texts look alike: `{code, detail}` objects keep their code, anything else is `failed`. */
export function normalizeBridgeError(error: unknown): BridgeFailure {
  if (typeof error === 'object' && error !== null && 'code' in error) {
    const { code, detail } = error as { code: unknown; detail?: unknown };
    return { code: String(code), detail: detail === undefined || detail === null ? '' : String(detail) };
  }
  return { code: 'failed', detail: String(error) };
}
