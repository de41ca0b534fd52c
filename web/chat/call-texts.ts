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
