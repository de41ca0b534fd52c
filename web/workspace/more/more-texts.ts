// The hints beside the More page's links.
import type { TextPair } from '@marn/contract';

const counted = (n: number, one: TextPair, many: TextPair): TextPair => ({
  de: `${n} ${n === 1 ? one.de : many.de}`,
  en: `${n} ${n === 1 ? one.en : many.en}`,
});

export const activeRoutines = (n: number): TextPair => ({ de: `${n} aktiv`, en: `${n} active` });
export const onlineComputers = (n: number): TextPair => ({ de: `${n} online`, en: `${n} online` });
export const vaultEntries = (n: number) => counted(n, { de: 'Eintrag', en: 'entry' }, { de: 'Einträge', en: 'entries' });
export const peopleCount = (n: number) => counted(n, { de: 'Mensch', en: 'person' }, { de: 'Menschen', en: 'people' });
