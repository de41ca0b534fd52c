// The calls page's rules: the history's filter and the subtitle.
import type { Call, TextPair } from '@marn/contract';
import { isToday } from '../core/format';

export type CallFilter = 'all' | 'out' | 'in' | 'missed';

/** The history: every call that is not live, in store order, narrowed by the filter. */
export function historyCalls(calls: Call[], filter: CallFilter): Call[] {
  return calls.filter((call) => {
    if (call.state === 'live') return false;
    if (filter === 'all') return true;
    if (filter === 'missed') return call.state === 'missed' || call.state === 'failed';
    return call.direction === filter && call.state === 'done';
  });
}

export function callsSubtitle(calls: Call[], now = new Date()): TextPair {
  const today = calls.filter((call) => isToday(call.at, now)).length;
  return {
    de: `${today === 1 ? 'Ein Anruf heute.' : `${today} Anrufe heute.`} Jeder Bot sagt am Telefon, dass hier ein KI-Assistent spricht.`,
    en: `${today} ${today === 1 ? 'call' : 'calls'} today. Every bot says on the phone that an AI assistant is speaking.`,
  };
}
