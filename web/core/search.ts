// Finding loaded messages by a piece of their text, without regard to case or accents:
// "grusse" finds "Grüße". Each message's folded text is made once and kept beside the
// message record; records are replaced, never changed, when live events arrive, so the
// index follows the store by itself and a keystroke only compares strings.
import type { Lang, TextPair } from '@marn/contract';
import type { MessagesByChat } from './messages';
import type { Message } from './types';

/** The shortest text that searches messages. */
export const MIN_QUERY = 2;
/** Found messages shown at most. */
export const MESSAGE_LIMIT = 30;

// Letters that lose no mark but still read as plain Latin, after lower-casing.
const SPECIAL: Record<string, string> = { ß: 'ss', æ: 'ae', œ: 'oe', ø: 'o', ł: 'l', ς: 'σ' };
const MARKS = /\p{M}/gu;
const NOT_ASCII = /[^ -~\t\n\r]/gu;
// Each character beyond ASCII folded once: messages use few of them, over and over.
const folds = new Map<string, string>();

function foldChar(char: string): string {
  let folded = folds.get(char);
  if (folded === undefined) {
    folded = SPECIAL[char] ?? char.normalize('NFD').replace(MARKS, '');
    folds.set(char, folded);
  }
  return folded;
}

/** Lower case, accents off, ß as ss. */
export function fold(text: string): string {
  return text.toLowerCase().replace(NOT_ASCII, foldChar);
}

/**
 * Where `query` (already folded) occurs in `text`, as start and end in the original text,
 * or null. Folding may change lengths, so the folded text is built with a map back.
 */
export function findFolded(text: string, query: string): [number, number] | null {
  let folded = '';
  const origin: number[] = [];
  let offset = 0;
  for (const char of text) {
    const piece = fold(char);
    for (let i = 0; i < piece.length; i++) origin.push(offset);
    folded += piece;
    offset += char.length;
  }
  origin.push(offset);
  const at = query ? folded.indexOf(query) : -1;
  if (at < 0) return null;
  const last = origin[at + query.length - 1];
  return [origin[at], last + (text.codePointAt(last)! > 0xffff ? 2 : 1)];
}

// Markdown's marks, which the palette neither searches nor shows: emphasis, code ticks,
// and at a line's start heading, quote and list marks; a link keeps its words.
const LINE_MARKS = /^[ \t]{0,3}(?:#{1,6}[ \t]+|>[ \t]?|[-*+][ \t]+|\d{1,9}[.)][ \t]+)+/gm;
const EMPHASIS = /\*+|~~|`+|(?<![\p{L}\p{N}])_+|_+(?![\p{L}\p{N}])/gu;
const LINK = /!?\[([^\]\n]*)\]\([^)\n]*\)/g;

/** A message's text as it reads, without Markdown's marks. */
export function plainText(text: string): string {
  return text.replace(LINK, '$1').replace(LINE_MARKS, '').replace(EMPHASIS, '');
}

/** The text of a message that a person reads, copies and searches, in one language. */
export function messageText(message: Message, lang: Lang): string {
  const pick = (pair: TextPair | undefined) => pair?.[lang] ?? '';
  const parts =
    message.kind === 'approval'
      ? [pick(message.title), pick(message.body), message.preview ?? '']
      : [pick(message.text), ...(message.steps ?? []).map((step) => step.label[lang])];
  return parts.filter(Boolean).join('\n\n');
}

const CONTEXT = 24;

/**
 * The line of `text` where `query` matches, cut to show the match near its start: the
 * text before the match, the match and the rest of the line. Null when it does not match.
 */
export function matchLine(text: string, query: string): [string, string, string] | null {
  const found = findFolded(text, fold(query.trim()));
  if (!found) return null;
  const [start, end] = found;
  const lineStart = text.lastIndexOf('\n', start - 1) + 1;
  const lineEnd = text.indexOf('\n', end);
  const before = text.slice(lineStart, start);
  // A long run before the match is cut to its last words.
  const cut = before.slice(-CONTEXT);
  return [before.length > CONTEXT ? `…${cut.slice(cut.indexOf(' ') + 1)}` : before, text.slice(start, end), text.slice(end, lineEnd < 0 ? undefined : lineEnd)];
}

// The index: each message's text folded once, in both languages, and each chat's list of
// them. A live piece of text replaces one message and its chat's list, so only that
// message is folded again and only that chat's list is rebuilt, from the others' folds.
const foldedMessages = new WeakMap<Message, string>();
const foldedLists = new WeakMap<Message[], string[]>();

function foldedOf(message: Message): string {
  let text = foldedMessages.get(message);
  if (text === undefined) {
    const de = messageText(message, 'de');
    const en = messageText(message, 'en');
    text = message.author === 'system' ? '' : fold(plainText(de === en ? de : `${de}\n${en}`));
    foldedMessages.set(message, text);
  }
  return text;
}

function foldedList(list: Message[]): string[] {
  let texts = foldedLists.get(list);
  if (!texts) {
    texts = list.map(foldedOf);
    foldedLists.set(list, texts);
  }
  return texts;
}

/** Folds every loaded message ahead of the first search (when the palette opens). */
export function indexMessages(messages: MessagesByChat): void {
  for (const [, list] of messages.entries()) foldedList(list);
}

// The cloud's time stamps sort in time order; a message without one was made here just now.
const arrival = (m: Message) => m.sentAt ?? '\uffff';

/**
 * The newest `limit` messages whose text contains `query`, newest first. Messages of the
 * system are left out.
 */
export function searchMessages(messages: MessagesByChat, query: string, limit: number): Message[] {
  const wanted = fold(query.trim());
  if (wanted.length < MIN_QUERY) return [];
  const found: Message[] = [];
  for (const [, list] of messages.entries()) {
    const texts = foldedList(list);
    // A chat's list is oldest first: from its end, the first `limit` hits are its newest.
    let hits = 0;
    for (let i = list.length - 1; i >= 0 && hits < limit; i--) {
      if (!texts[i].includes(wanted)) continue;
      found.push(list[i]);
      hits++;
    }
  }
  found.sort((a, b) => (arrival(a) > arrival(b) ? -1 : arrival(a) < arrival(b) ? 1 : 0));
  return found.slice(0, limit);
}

export interface MessageHit {
  message: Message;
  /** The line with the match: before it, the match, after it. */
  line: [string, string, string];
}

/** What the palette shows for a text: the newest matching messages, each with its line in `lang`. */
export function findMessages(messages: MessagesByChat, query: string, lang: Lang, limit: number): MessageHit[] {
  const other: Lang = lang === 'de' ? 'en' : 'de';
  return searchMessages(messages, query, limit).map((message) => {
    const shown = plainText(messageText(message, lang));
    return { message, line: matchLine(shown, query) ?? matchLine(plainText(messageText(message, other)), query) ?? ['', '', shown] };
  });
}
