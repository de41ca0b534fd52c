// The one toast on screen, and the texts that explain a failed cloud call.
import type { TextPair } from '@marn/contract';
import { ApiError, type ErrorCode } from './api';
import { bothLanguages } from './records';
import { update } from './store';

export const TOAST_MS = 5200;

let hideTimer: ReturnType<typeof setTimeout> | undefined;

/** Shows a toast for its own full 5.2 s; a repeated text shows again because the id is new. */
export function showToast(text: TextPair | string, undo?: () => void): void {
  clearTimeout(hideTimer);
  update(() => ({ toast: { id: Date.now(), text, ...(undo && { undo }) } }));
  hideTimer = setTimeout(hideToast, TOAST_MS);
}

export function hideToast(): void {
  clearTimeout(hideTimer);
  update(() => ({ toast: null }));
}

const EXPLANATIONS: Record<string, TextPair> = {
  unreachable: { de: 'Marn Cloud ist gerade nicht erreichbar.', en: 'Marn Cloud cannot be reached right now.' },
  forbidden: { de: 'Das darfst du in diesem Workspace nicht.', en: 'You are not allowed to do that in this workspace.' },
  hub_unreachable: { de: 'Ulvarion ist gerade nicht erreichbar.', en: 'Ulvarion cannot be reached right now.' },
  hub_outdated: { de: 'Das kann Ulvarion in dieser Version noch nicht.', en: 'This Ulvarion version cannot do that yet.' },
  hub_unauthorized: {
    de: 'Die Verbindung zu Ulvarion ist abgelaufen, melde dich bitte neu an.',
    en: 'The Ulvarion connection has expired, please sign in again.',
  },
} satisfies Partial<Record<ErrorCode, TextPair>>;

// Codes whose own explanation wins over the server's text.
const FIXED = new Set<ErrorCode>(['unreachable', 'hub_unreachable', 'hub_outdated', 'hub_unauthorized']);

function addition(code: ErrorCode | undefined, detail: string | undefined): TextPair | undefined {
  if (code && FIXED.has(code)) return EXPLANATIONS[code];
  if (detail) return bothLanguages(detail);
  return code === 'forbidden' ? EXPLANATIONS.forbidden : undefined;
}

/** The fallback, then one space and what the failure's code or the server's text adds. */
export function errorText(failure: unknown, fallback: TextPair): TextPair {
  const code = failure instanceof ApiError ? failure.code : undefined;
  const detail = failure instanceof ApiError && failure.message !== failure.code ? failure.message : undefined;
  const added = addition(code, detail);
  return added ? { de: `${fallback.de} ${added.de}`, en: `${fallback.en} ${added.en}` } : fallback;
}
