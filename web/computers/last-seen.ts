// How long ago a runner last made contact, in words.
import type { Lang, TextPair } from '@marn/contract';

const DATE_LOCALES: Record<Lang, string> = { de: 'de-DE', en: 'en-GB' };

export function lastSeenText(lastSeen: string | null, lang: Lang, now = Date.now()): string {
  const words = (pair: TextPair) => pair[lang];
  if (!lastSeen) return words({ de: 'noch nie verbunden', en: 'never connected' });
  const then = new Date(lastSeen);
  const exactMinutes = (now - then.getTime()) / 60_000;
  // Compared before rounding, so that a minute and a half still reads "just now".
  if (exactMinutes < 2) return words({ de: 'gerade eben', en: 'just now' });
  const minutes = Math.round(exactMinutes);
  if (minutes < 60) return words({ de: `vor ${minutes} Minuten`, en: `${minutes} minutes ago` });
  const hours = Math.round(minutes / 60);
  if (hours < 48) return words({ de: `vor ${hours} Stunden`, en: `${hours} hours ago` });
  return then.toLocaleDateString(DATE_LOCALES[lang], { day: 'numeric', month: 'short' });
}
