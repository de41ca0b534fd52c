// The calls page's rules: filters, texts, the number a person types and the task message.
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

/** The number without its spacing and punctuation, or null when it is no telephone number. */
export function cleanNumber(text: string): string | null {
  const clean = text.replace(/[\s()/-]/g, '');
  return /^\+?\d{6,15}$/.test(clean) ? clean : null;
}

/** The chat message that hands a call to a bot, in the interface language. */
export function callRequest(lang: 'de' | 'en', fields: { whom: string; number: string; task: string }): string {
  const whom = fields.whom.trim() || fields.number;
  const task = fields.task.trim();
  return lang === 'de' ? `Bitte ruf ${whom} unter ${fields.number} an. Auftrag: ${task}` : `Please call ${whom} at ${fields.number}. Task: ${task}`;
}
