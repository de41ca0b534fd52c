// The assign-a-call dialog's rules: which numbers it takes and the message it sends.
import type { Lang, TextPair } from '@marn/contract';

export const WHOM_MAX = 80;
export const TASK_MAX = 2000;

/** The number without the spaces, brackets, slashes and hyphens people write into it. */
export const cleanNumber = (number: string) => number.replace(/[\s()/-]/g, '');

/** An optional leading plus, then 6 to 15 digits and nothing else, once cleaned. */
export const isCallableNumber = (number: string) => /^\+?\d{6,15}$/.test(cleanNumber(number));

export interface CallRequest {
  whom: string;
  number: string;
  task: string;
}

/** What is wrong with the fields, shown once the person tried to hand the call over. */
export function requestProblems({ number, task }: CallRequest): { number?: TextPair; task?: TextPair } {
  return {
    ...(isCallableNumber(number)
      ? {}
      : { number: { de: 'Gib die Nummer mit Vorwahl ein, am besten mit +49.', en: 'Enter the number with its area code, ideally with the country code.' } }),
    ...(task.trim() ? {} : { task: { de: 'Beschreib kurz, worum es geht.', en: 'Describe briefly what it is about.' } }),
  };
}

/** The chat message that asks the bot for the call, in the interface language; without a name it names the number. */
export function requestMessage({ whom, number, task }: CallRequest, lang: Lang): string {
  const cleaned = cleanNumber(number);
  const callee = whom.trim() || cleaned;
  return lang === 'de' ? `Bitte ruf ${callee} unter ${cleaned} an. Auftrag: ${task.trim()}` : `Please call ${callee} at ${cleaned}. Task: ${task.trim()}`;
}
