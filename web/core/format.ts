// Shared formatting rules. German uses the de-DE locale, English en-GB; clock times
// are written the German way in both languages.
import type { Lang, TextPair } from '@marn/contract';

type Stamp = string | number | Date;

const LOCALES: Record<Lang, string> = { de: 'de-DE', en: 'en-GB' };
const CLOCK: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' };

// Building an Intl formatter is slow, so each one is made once.
const formatters = new Map<string, Intl.DateTimeFormat>();
function dateFormat(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = locale + JSON.stringify(options);
  let format = formatters.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, format);
  }
  return format;
}

function toDate(stamp: Stamp): Date {
  return stamp instanceof Date ? stamp : new Date(stamp);
}

function formatDate(stamp: Stamp, locale: string, options: Intl.DateTimeFormatOptions): string {
  const date = toDate(stamp);
  return Number.isNaN(date.getTime()) ? '' : dateFormat(locale, options).format(date);
}

const twoDigits = (n: number) => String(n).padStart(2, '0');

/** 07:30, as de-DE writes it; built by hand because every loaded message needs one. */
/** A person's first name: the name up to its first space. */
export function firstName(name: string): string {
  return name.split(' ')[0];
}

export function clockTime(stamp: Stamp): string {
  const date = toDate(stamp);
  return Number.isNaN(date.getTime()) ? '' : `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
}

/** Whole minutes (at least two digits) and seconds: 65 gives 01:05, 6000 gives 100:00. */
export function duration(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${twoDigits(Math.floor(whole / 60))}:${twoDigits(whole % 60)}`;
}

/** Short weekday, day, short month and clock time, for due dates. */
export function dateTime(stamp: Stamp, lang: Lang): string {
  return formatDate(stamp, LOCALES[lang], { weekday: 'short', day: 'numeric', month: 'short', ...CLOCK });
}

function calendarDay(date: Date): number {
  return Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / 86_400_000;
}

function daysAgo(stamp: Stamp, now: Date): number {
  return calendarDay(now) - calendarDay(toDate(stamp));
}

export function isToday(stamp: Stamp, now = new Date()): boolean {
  return daysAgo(stamp, now) === 0;
}

/** "heute 09:05", "gestern 09:05", else "3. März 09:05", for lists of calls. */
export function dayTime(stamp: Stamp, lang: Lang, now = new Date()): string {
  const time = clockTime(stamp);
  const days = daysAgo(stamp, now);
  if (days === 0) return `${lang === 'de' ? 'heute' : 'today'} ${time}`;
  if (days === 1) return `${lang === 'de' ? 'gestern' : 'yesterday'} ${time}`;
  return `${formatDate(stamp, LOCALES[lang], { day: 'numeric', month: 'short' })} ${time}`;
}

const moneyFormats: Partial<Record<Lang, Intl.NumberFormat>> = {};
/** How long ago, in words: just now, minutes, hours, then the date. */
export function agoText(stamp: Stamp, lang: Lang, now = Date.now()): string {
  const then = new Date(stamp);
  const exactMinutes = (now - then.getTime()) / 60_000;
  // Compared before rounding, so that a minute and a half still reads "just now".
  if (exactMinutes < 2) return lang === 'de' ? 'gerade eben' : 'just now';
  const minutes = Math.round(exactMinutes);
  if (minutes < 60) return lang === 'de' ? `vor ${minutes} Minuten` : `${minutes} minutes ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 48) return lang === 'de' ? `vor ${hours} Stunden` : `${hours} hours ago`;
  return dateFormat(LOCALES[lang], { day: 'numeric', month: 'short' }).format(then);
}

export function money(eur: number, lang: Lang): string {
  moneyFormats[lang] ??= new Intl.NumberFormat(LOCALES[lang], { style: 'currency', currency: 'EUR' });
  return moneyFormats[lang].format(eur);
}

/** Quotation marks around spoken words. */
export function quote(text: string, lang: Lang): string {
  return lang === 'de' ? `„${text}“` : `“${text}”`;
}

const ROLE_LABELS: Record<string, TextPair> = {
  owner: { de: 'Inhaber', en: 'Owner' },
  admin: { de: 'Admin', en: 'Admin' },
  member: { de: 'Mitglied', en: 'Member' },
};

/** A role without a label of its own reads as member. */
export function roleLabel(role: string): TextPair {
  return ROLE_LABELS[role] ?? ROLE_LABELS.member;
}
