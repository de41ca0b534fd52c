// The team page's rules and words that do not depend on a view.
import type { Role, TextPair } from '@marn/contract';
import type { ErrorCode } from '../../core/api';

export const ROLE_DESCRIPTIONS: Record<Role, TextPair> = {
  owner: {
    de: 'Hat den Workspace angelegt. Kann alles, auch Admins ernennen und entfernen. Verlässt den Workspace nie.',
    en: 'Created the workspace. Can do everything, including appointing and removing admins. Never leaves the workspace.',
  },
  admin: {
    de: 'Lädt Menschen ein, entfernt Mitglieder, ändert Name und Zeitzone und darf Bots auf jeden Rechner lassen.',
    en: 'Invites people, removes members, changes the name and time zone and may let bots onto any computer.',
  },
  member: {
    de: 'Arbeitet mit allen Bots und Gruppen, legt Bots und Routinen an, verbindet eigene Rechner und gibt Bots eigene Nummern.',
    en: 'Works with all bots and groups, creates bots and routines, connects own computers and gives bots own numbers.',
  },
};

/** Whether the signed-in person may change this person's role or remove them. */
export function mayManage(me: { id: string; role: string }, person: { id: string; role: string }): boolean {
  if (person.id === me.id || person.role === 'owner') return false;
  return me.role === 'owner' || (me.role === 'admin' && person.role === 'member');
}

const DAY_MS = 86_400_000;

/** "läuft heute ab" for a day or less, else the whole days left, rounded up. */
export function expiryText(expiresAt: string, now = Date.now()): TextPair {
  const days = Math.max(0, Math.ceil((Date.parse(expiresAt) - now) / DAY_MS));
  if (days <= 1) return { de: 'läuft heute ab', en: 'expires today' };
  return { de: `noch ${days} Tage gültig`, en: `valid for ${days} more days` };
}

export function teamSubtitle(people: number, bots: number): TextPair {
  const who: TextPair =
    people === 1 ? { de: 'Ein Mensch arbeitet', en: 'One person works' } : { de: `${people} Menschen arbeiten`, en: `${people} people work` };
  const with_: TextPair = bots === 1 ? { de: 'einem Bot', en: 'one bot' } : { de: `${bots} Bots`, en: `${bots} bots` };
  return {
    de: `${who.de} hier mit ${with_.de}. Bots gehören dem Workspace, nicht einer Person.`,
    en: `${who.en} here with ${with_.en}. Bots belong to the workspace, not to one person.`,
  };
}

const JOIN_ERRORS: Record<string, TextPair> = {
  invalid_code: { de: 'Dieser Code ist ungültig, abgelaufen oder wurde schon benutzt.', en: 'This code is invalid, expired or already used.' },
  already_member: { de: 'Du bist schon in diesem Workspace.', en: 'You are already in this workspace.' },
  too_many_requests: { de: 'Zu viele Versuche. Warte ein paar Minuten.', en: 'Too many attempts. Wait a few minutes.' },
} satisfies Partial<Record<ErrorCode, TextPair>>;

export const joinError = (code: string | undefined): TextPair | undefined => (code ? JOIN_ERRORS[code] : undefined);

/**
 * What is sent for a typed code: in capitals, and a code of the shown form `MARN-XXXX-XXXX-XXXX`
 * however it was spaced or dashed; anything else just trimmed.
 */
export function normalizedCode(typed: string): string {
  const code = typed.trim().toUpperCase();
  const groups = /^MARN([A-Z0-9]{4})([A-Z0-9]{4})([A-Z0-9]{4})$/.exec(code.replace(/[\s\-‐‑–—]/g, ''));
  return groups ? `MARN-${groups.slice(1).join('-')}` : code;
}
