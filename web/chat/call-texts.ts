// How a call reads in bands, bars and cards.
import type { Call, TextPair } from '@marn/contract';

/** "{bot} telefoniert mit …" for an outgoing call, "{bot} spricht mit …" for an incoming one. */
export function onCallLine(call: Call, botName: string): TextPair {
  const who = call.counterpart;
  return call.direction === 'in'
    ? { de: `${botName} spricht mit ${who}`, en: `${botName} is talking to ${who}` }
    : { de: `${botName} telefoniert mit ${who}`, en: `${botName} is on a call with ${who}` };
}

/** "Anruf bei …" for an outgoing call, "Anruf von …" for an incoming one. */
export function callTitle(call: Call): TextPair {
  const who = call.counterpart;
  return call.direction === 'in' ? { de: `Anruf von ${who}`, en: `Call from ${who}` } : { de: `Anruf bei ${who}`, en: `Call with ${who}` };
}

const STATE_LABELS: Record<string, TextPair> = {
  live: { de: 'läuft', en: 'in progress' },
  missed: { de: 'nicht erreicht', en: 'not reached' },
  failed: { de: 'fehlgeschlagen', en: 'failed' },
};

export const callStateLabel = (state: string): TextPair => STATE_LABELS[state] ?? { de: 'beendet', en: 'ended' };

/** The badge's tone, a class of `.call-badge`: a state this program does not know counts as failed. */
export const callStateTone = (state: string): 'live' | 'done' | 'missed' | 'failed' =>
  state === 'live' || state === 'done' || state === 'missed' ? state : 'failed';

/** The other party's badge: the first letters of up to two capitalised words, else the last two digits, else "?". */
export function counterpartInitials(text: string): string {
  const capitals = text
    .split(/\s+/)
    .filter((word) => /^\p{Lu}/u.test(word))
    .slice(0, 2)
    .map((word) => [...word][0]);
  if (capitals.length > 0) return capitals.join('');
  const digits = text.replace(/\D/g, '');
  return digits ? digits.slice(-2) : '?';
}

/** The closing note of a call's details. */
export const aiNote = (bot: string): TextPair => ({
  de: `${bot} sagt am Anfang jedes Gesprächs, dass hier ein KI-Assistent spricht. Die Mitschrift sehen nur die Menschen im Chat dieses Anrufs.`,
  en: `${bot} says at the start of every call that an AI assistant is speaking. Only the people in this call's chat see the transcript.`,
});
