// How a routine's schedule, next run and last run read.
import { ROUTINE_HOURLY_MINUTES } from '@marn/contract/limits';
import type { Lang, Routine, TextPair } from '@marn/contract';
import { clockTime } from '../../core/format';

export const DAY_NAMES: Record<Lang, string[]> = {
  de: ['Sonntag', 'Montag', 'Dienstag', 'Mittwoch', 'Donnerstag', 'Freitag', 'Samstag'],
  en: ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'],
};

/** The allowed hourly minute nearest to the minutes of `time` (the earlier one on a tie). */
export function hourlyMinute(time: string): string {
  const wanted = Number(time.slice(3)) || 0;
  return ROUTINE_HOURLY_MINUTES.reduce((best, m) => (Math.abs(Number(m) - wanted) < Math.abs(Number(best) - wanted) ? m : best));
}

export type Kind = Routine['kind'];
export type Schedule = Pick<Routine, 'kind' | 'time' | 'day'>;

export function scheduleText({ kind, time, day }: Schedule): TextPair {
  switch (kind) {
    case 'hourly':
      return { de: `Stündlich zur Minute ${time.slice(3)}`, en: `Hourly at minute ${time.slice(3)}` };
    case 'daily':
      return { de: `Täglich um ${time}`, en: `Daily at ${time}` };
    case 'weekdays':
      return { de: `Werktags um ${time}`, en: `Weekdays at ${time}` };
    case 'weekly':
      return { de: `${DAY_NAMES.de[day]}s um ${time}`, en: `${DAY_NAMES.en[day]}s at ${time}` };
  }
}

const LOCALES: Record<Lang, string> = { de: 'de-DE', en: 'en-GB' };

const localMidnight = (date: Date) => new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();

export function nextRunText(nextRunAt: string | null, lang: Lang, now = new Date()): string {
  if (!nextRunAt) return lang === 'de' ? 'pausiert' : 'paused';
  const run = new Date(nextRunAt);
  const time = clockTime(run);
  const days = Math.round((localMidnight(run) - localMidnight(now)) / 86_400_000);
  if (days === 0) return `${lang === 'de' ? 'heute' : 'today'} ${time}`;
  if (days === 1) return `${lang === 'de' ? 'morgen' : 'tomorrow'} ${time}`;
  const date = new Intl.DateTimeFormat(LOCALES[lang], { weekday: 'short', day: 'numeric', month: 'short' }).format(run);
  return `${date} ${time}`;
}

export function lastRunText(routine: Pick<Routine, 'lastStatus' | 'lastRunAt'>, lang: Lang): string {
  if (routine.lastStatus === 'running') return lang === 'de' ? 'läuft gerade' : 'running now';
  if (routine.lastStatus === 'failed') return lang === 'de' ? 'zuletzt mit Fehler beendet' : 'last run ended with an error';
  if (routine.lastStatus !== 'done' || !routine.lastRunAt) return '';
  const at = new Date(routine.lastRunAt);
  const day = new Intl.DateTimeFormat(LOCALES[lang], { day: 'numeric', month: 'short' }).format(at);
  return lang === 'de' ? `zuletzt ${day}, ${clockTime(at)}` : `last ${day}, ${clockTime(at)}`;
}
