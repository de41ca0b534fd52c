// When a routine runs, in words.
import type { Lang, Routine } from '@marn/contract';

const DAYS: Record<Lang, string[]> = {
  de: ['Sonntag', 'Montag', 'Dienstag', 'Mittwoch', 'Donnerstag', 'Freitag', 'Samstag'],
  en: ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'],
};

export function scheduleText(routine: Pick<Routine, 'kind' | 'time' | 'day'>, lang: Lang): string {
  const { kind, time, day } = routine;
  const de = lang === 'de';
  switch (kind) {
    case 'hourly':
      return de ? `Stündlich zur Minute ${time.slice(3)}` : `Hourly at minute ${time.slice(3)}`;
    case 'daily':
      return de ? `Täglich um ${time}` : `Daily at ${time}`;
    case 'weekdays':
      return de ? `Werktags um ${time}` : `Weekdays at ${time}`;
    case 'weekly':
      return `${DAYS[lang][day] ?? DAYS[lang][1]}s ${de ? 'um' : 'at'} ${time}`;
  }
}
