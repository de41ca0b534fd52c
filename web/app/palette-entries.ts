// What the command palette offers, and how its field filters the entries.
import { Bot, Languages, LogOut, MessageSquareText, Phone, Plus, Repeat, SunMoon, Ticket, UserPlus, UsersRound, ArrowLeftRight } from 'lucide-preact';
import type { Lang, TextPair } from '@marn/contract';
import { setLang, setTheme, translate } from '../core/i18n';
import { dayTime } from '../core/format';
import { findMessages, MESSAGE_LIMIT } from '../core/search';
import { isAdmin, personById, routeToBot, senderName } from '../core/selectors';
import { signOut, switchWorkspace } from '../core/session';
import type { State } from '../core/store';
import { MAIN_PLACES, SETTINGS, type Place } from './places';
import { messageAddress, navigate } from '../core/router';

export interface PaletteEntry {
  key: string;
  label: TextPair | string;
  hint?: TextPair | string;
  /** An icon, or a person's initials. */
  icon: typeof Bot | string;
  group: TextPair;
  run: () => void;
  /** A message found by its text: who wrote it where and when, and its line with the match. */
  found?: { sender: string; chat: string; time: string; line: [string, string, string] };
}

const ACTIONS: TextPair = { de: 'Aktionen', en: 'Actions' };
const BOTS: TextPair = { de: 'Bots', en: 'Bots' };
const CHATS: TextPair = { de: 'Chats', en: 'Chats' };
const WORKSPACES: TextPair = { de: 'Workspaces', en: 'Workspaces' };
const GO_TO: TextPair = { de: 'Gehe zu', en: 'Go to' };
const MESSAGES: TextPair = { de: 'Nachrichten', en: 'Messages' };

const go = (path: string) => () => navigate(path);

/** What the entries are made of; the palette redraws when any of it changes. */
export const PALETTE_FIELDS = ['bots', 'chats', 'people', 'me', 'workspaces', 'workspace', 'lang'] as const;
export type PaletteSource = Pick<State, (typeof PALETTE_FIELDS)[number]>;

/** A chat's icon: a group icon for groups, else the initials of the first other person in it. */
function chatIcon(s: PaletteSource, chat: State['chats'][number]): PaletteEntry['icon'] {
  if (chat.kind === 'group') return UsersRound;
  return s.people.find((p) => p.id !== s.me && chat.members.includes(p.id))?.initials ?? UsersRound;
}

export function paletteEntries(s: PaletteSource, appliedDark: boolean): PaletteEntry[] {
  const action = (key: string, label: TextPair | string, icon: PaletteEntry['icon'], run: () => void): PaletteEntry => ({
    key,
    label,
    icon,
    group: ACTIONS,
    run,
  });
  const goTo = (p: Place): PaletteEntry => ({ key: `go-${p.key}`, label: p.label, icon: p.icon, group: GO_TO, run: go(p.path) });
  return [
    action('new-bot', { de: 'Neuen Bot erstellen', en: 'Create a new bot' }, Plus, go('/bots/new')),
    action('new-call', { de: 'Anruf beauftragen', en: 'Assign a call' }, Phone, go('/calls?new=1')),
    action('new-routine', { de: 'Routine anlegen', en: 'Add a routine' }, Repeat, go('/routines?new=1')),
    ...(isAdmin(s) ? [action('invite', { de: 'Person einladen', en: 'Invite a person' }, UserPlus, go('/team?invite=1'))] : []),
    action('join', { de: 'Einladungscode eingeben', en: 'Enter an invite code' }, Ticket, go('/team?join=1')),
    action('theme', { de: 'Hell oder dunkel umschalten', en: 'Toggle light or dark' }, SunMoon, () => setTheme(appliedDark ? 'light' : 'dark')),
    action('lang', { de: 'Switch to English', en: 'Auf Deutsch umschalten' }, Languages, () => setLang(s.lang === 'de' ? 'en' : 'de')),
    action('sign-out', { de: 'Abmelden', en: 'Sign out' }, LogOut, () => void signOut()),
    ...s.bots.map((b): PaletteEntry => ({ key: `bot-${b.id}`, label: b.name, hint: b.role, icon: Bot, group: BOTS, run: go(routeToBot(s, b.id)) })),
    ...s.chats
      .filter((c) => c.kind !== 'bot')
      .map((c): PaletteEntry => ({ key: `chat-${c.id}`, label: c.title, icon: chatIcon(s, c), group: CHATS, run: go(`/chat/${c.id}`) })),
    ...s.workspaces
      .filter((w) => w.id !== s.workspace?.id)
      .map(
        (w): PaletteEntry => ({
          key: `ws-${w.id}`,
          label: w.name,
          hint: { de: 'Wechseln', en: 'Switch' },
          icon: ArrowLeftRight,
          group: WORKSPACES,
          run: () => {
            switchWorkspace(w.id);
            navigate('/');
          },
        }),
      ),
    ...MAIN_PLACES.map(goTo),
    goTo(SETTINGS),
  ];
}

/** Entries whose label, a space and hint contain the trimmed text, all without regard to case. */
export function filterEntries(entries: PaletteEntry[], text: string, lang: Lang): PaletteEntry[] {
  const wanted = text.trim().toLowerCase();
  if (!wanted) return entries;
  return entries.filter((e) => `${translate(e.label, lang)} ${e.hint ? translate(e.hint, lang) : ''}`.toLowerCase().includes(wanted));
}

/** Loaded messages that contain the text, newest first, as entries after all others. */
export function messageEntries(s: PaletteSource & Pick<State, 'messages'>, text: string, lang: Lang): PaletteEntry[] {
  return findMessages(s.messages, text, lang, MESSAGE_LIMIT).map(({ message: m, line }): PaletteEntry => {
    const chat = s.chats.find((c) => c.id === m.chatId);
    const sender = senderName(s, m.author) || translate({ de: 'Ehemaliges Mitglied', en: 'Former member' }, lang);
    return {
      key: `msg-${m.id}`,
      label: line.join(''),
      icon: personById(s, m.author)?.initials ?? MessageSquareText,
      group: MESSAGES,
      run: go(messageAddress(m.chatId, m.id)),
      found: { sender, chat: chat ? translate(chat.title, lang) : '', time: m.sentAt ? dayTime(m.sentAt, lang) : m.at, line },
    };
  });
}
