// The home page's greeting line: decisions waiting, and how many bots are at work.
import type { TextPair } from '@marn/contract';

function workingSentence(working: number): TextPair {
  if (working === 0) return { de: 'Gerade arbeitet kein Bot.', en: 'No bot is working right now.' };
  if (working === 1) return { de: 'Ein Bot arbeitet gerade.', en: 'One bot is working right now.' };
  return { de: `${working} Bots arbeiten gerade.`, en: `${working} bots are working right now.` };
}

export function summaryLine(pending: number, working: number): TextPair {
  const sentence = workingSentence(working);
  if (pending === 0) return { de: `Nichts wartet auf dich. ${sentence.de}`, en: `Nothing is waiting for you. ${sentence.en}` };
  const count =
    pending === 1 ? { de: 'Eine Entscheidung wartet', en: 'One decision is' } : { de: `${pending} Entscheidungen warten`, en: `${pending} decisions are` };
  return { de: `${count.de} auf dich. ${sentence.de}`, en: `${count.en} waiting for you. ${sentence.en}` };
}
