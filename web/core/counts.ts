// "{n} Menschen, {m} Bots" and the like.
import type { TextPair } from '@marn/contract';

/** The workspace menu writes "Bot" in English too; chat headers write "bot". */
export function peopleAndBots(people: number, bots: number, englishBot: 'bot' | 'Bot' = 'bot'): TextPair {
  return {
    de: `${people} ${people === 1 ? 'Mensch' : 'Menschen'}, ${bots} ${bots === 1 ? 'Bot' : 'Bots'}`,
    en: `${people} ${people === 1 ? 'person' : 'people'}, ${bots} ${englishBot}${bots === 1 ? '' : 's'}`,
  };
}
