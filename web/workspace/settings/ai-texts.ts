// The AI settings' rules and words: key errors, credit failures, the limit field and the meter.
import { AI_LIMIT_MAX, AI_LIMIT_MIN } from '@marn/contract/limits';
import type { Lang, TextPair } from '@marn/contract';
import type { ErrorCode } from '../../core/api';

const CLAUDE_KEY_ERRORS: Record<string, TextPair> = {
  invalid_key: {
    de: 'Claude nimmt diesen Schlüssel nicht an. Prüfe, ob er vollständig ist und mit sk-ant- beginnt.',
    en: 'Claude does not accept this key. Check that it is complete and starts with sk-ant-.',
  },
  unreachable: {
    de: 'Claude oder Marn Cloud ist gerade nicht erreichbar. Versuch es gleich noch einmal.',
    en: 'Claude or Marn Cloud cannot be reached right now. Try again in a moment.',
  },
} satisfies Partial<Record<ErrorCode, TextPair>>;

const PROVIDER_KEY_ERRORS: Record<string, TextPair> = {
  invalid_key: {
    de: 'Der Anbieter nimmt diesen Schlüssel nicht an. Prüfe, ob er vollständig ist.',
    en: 'The provider does not accept this key. Check that it is complete.',
  },
  invalid_base_url: {
    de: 'Gib die Adresse deines Servers mit https:// an, ohne Benutzername oder Passwort darin.',
    en: 'Enter the address of your server with https://, without a user name or password in it.',
  },
  unreachable: {
    de: 'Der Anbieter war nicht erreichbar oder hat keine Modellliste geliefert. Prüfe Schlüssel und Adresse und versuch es noch einmal.',
    en: 'The provider could not be reached or sent no list of models. Check key and address and try again.',
  },
} satisfies Partial<Record<ErrorCode, TextPair>>;

const SHARED_KEY_ERRORS: Record<string, TextPair> = {
  forbidden: { de: 'Nur Inhaber und Admins können Schlüssel ändern.', en: 'Only owners and admins can change keys.' },
  failed: { de: 'Der Schlüssel wurde nicht gespeichert. Versuch es noch einmal.', en: 'The key was not saved. Try again.' },
} satisfies Partial<Record<ErrorCode, TextPair>>;

/** The text for a failed key save; a code without its own text counts as `failed`. */
export function keyErrorText(code: string, claude: boolean): TextPair {
  const own = claude ? CLAUDE_KEY_ERRORS : PROVIDER_KEY_ERRORS;
  return own[code] ?? SHARED_KEY_ERRORS[code] ?? SHARED_KEY_ERRORS.failed;
}

const CREDIT_FAILURES: Record<string, TextPair> = {
  no_balance: {
    de: 'Das Ulvarion-Guthaben reicht für den nächsten Block nicht. Sobald es in Ulvarion aufgeladen ist, kauft Marn wieder nach.',
    en: 'The Ulvarion balance does not cover the next block. Once it is topped up in Ulvarion, Marn buys again.',
  },
  billing_profile: {
    de: 'Im Ulvarion-Konto fehlen Rechnungsangaben. Sobald sie in Ulvarion ergänzt sind, kauft Marn wieder Guthaben.',
    en: 'The Ulvarion account lacks billing details. Once they are added in Ulvarion, Marn buys credit again.',
  },
  too_many: {
    de: 'In der letzten Stunde wurde sehr oft nachgekauft. Marn versucht es in ein paar Minuten wieder.',
    en: 'Credit was bought very often in the last hour. Marn tries again in a few minutes.',
  },
  not_connected: {
    de: 'Der Inhaber muss sich einmal neu in Marn anmelden, damit Marn Guthaben nachkaufen kann.',
    en: 'The owner has to sign in to Marn once more so Marn can buy credit.',
  },
  unreachable: {
    de: 'Ulvarion war beim letzten Kauf nicht erreichbar. Marn versucht es beim nächsten Mal wieder.',
    en: 'Ulvarion could not be reached at the last purchase. Marn tries again next time.',
  },
};

export const creditFailureText = (code: string): TextPair => CREDIT_FAILURES[code] ?? CREDIT_FAILURES.unreachable;

/**
 * Reads the limit field: white space removed, the first comma taken as the decimal point;
 * empty means no limit. Undefined when the text is no amount from 1 to 100,000.
 */
export function parseLimit(text: string): number | null | undefined {
  const plain = text.replace(/\s+/g, '').replace(',', '.');
  if (plain === '') return null;
  const value = Number(plain);
  return Number.isFinite(value) && value >= AI_LIMIT_MIN && value <= AI_LIMIT_MAX ? Math.round(value * 100) / 100 : undefined;
}

/** The limit as the field starts: the decimal point as a comma in German, empty without a limit. */
export const limitField = (limit: number | null, lang: Lang) => (limit === null ? '' : lang === 'de' ? String(limit).replace('.', ',') : String(limit));

export type MeterTone = 'danger' | 'warn' | 'neutral';

/** The bar's share of the limit in percent (capped at 100, at least 1.5 when anything was spent) and its colour. */
export function meter(eur: number, limit: number): { percent: number; tone: MeterTone } {
  const share = eur / limit;
  const percent = Math.min(100, Math.max(eur > 0 ? 1.5 : 0, share * 100));
  return { percent, tone: share >= 1 ? 'danger' : share >= 0.8 ? 'warn' : 'neutral' };
}

const LOCALES: Record<Lang, string> = { de: 'de-DE', en: 'en-GB' };

/** "März 2026" or "March 2026" for `2026-03`. */
export function monthName(month: string, lang: Lang): string {
  const [year, index] = month.split('-').map(Number);
  return new Intl.DateTimeFormat(LOCALES[lang], { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(Date.UTC(year, index - 1, 1));
}

/** A euro amount without ",00" or ".00": "2 €", "€2". */
export function wholeEuros(amount: number, lang: Lang): string {
  return new Intl.NumberFormat(LOCALES[lang], { style: 'currency', currency: 'EUR', maximumFractionDigits: 0 }).format(amount);
}

/** The label of a spend row's model: a Claude model without its date suffix, a named further model via Ulvarion, else its id's label. */
export function spendModelId(row: { provider: string; model: string }): string {
  if (row.provider === 'anthropic') return row.model.replace(/-\d{8}$/, '');
  return `${row.provider}/${row.model}`;
}
