// How long ago something last happened, for "last used" lines.
import type { TextPair } from '@marn/contract';

export function sinceText(stamp: string, now = Date.now()): TextPair {
  const minutes = Math.max(0, Math.floor((now - Date.parse(stamp)) / 60_000));
  if (minutes < 1) return { de: 'gerade eben', en: 'just now' };
  if (minutes < 60) return { de: `vor ${minutes} Min.`, en: `${minutes} min ago` };
  const hours = Math.round(minutes / 60);
  if (hours < 24) return { de: `vor ${hours} Std.`, en: `${hours} h ago` };
  const days = Math.round(hours / 24);
  return { de: `vor ${days} ${days === 1 ? 'Tag' : 'Tagen'}`, en: `${days} ${days === 1 ? 'day' : 'days'} ago` };
}
