// How long ago a runner last made contact, in words.
import type { Lang } from '@marn/contract';
import { agoText } from '../core/format';

export function lastSeenText(lastSeen: string | null, lang: Lang, now = Date.now()): string {
  if (!lastSeen) return lang === 'de' ? 'noch nie verbunden' : 'never connected';
  return agoText(lastSeen, lang, now);
}
