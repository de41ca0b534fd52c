// Knowing when you are needed: the count of approvals that wait for the person in the
// window's title, and, when the person turned it on, a system notification for each new
// one while the app is not in front. Clicking it brings the app forward at the card.
import { translate } from './i18n';
import { messageAddress, navigate } from './router';
import { pendingApprovals, senderName } from './selectors';
import { local, NOTIFY_KEY } from './storage';
import { getState, subscribe, update, type State } from './store';
import { showToast } from './toast';
import type { Message } from './types';

export const APP_TITLE = 'Ulvarion Marn';

export function titleWith(count: number): string {
  return count > 0 ? `(${count}) ${APP_TITLE}` : APP_TITLE;
}

/** The approvals to announce: those not known before, when turned on and the app is not in front. */
export function toAnnounce(pending: Message[], known: ReadonlySet<string>, on: boolean, focused: boolean): Message[] {
  if (!on || focused) return [];
  return pending.filter((m) => !known.has(m.id));
}

function announce(message: Message, s: State): void {
  const bot = senderName(s, message.author);
  const notification = new Notification(translate({ de: `${bot} braucht deine Freigabe`, en: `${bot} needs your approval` }, s.lang), {
    body: message.title ? translate(message.title, s.lang) : '',
    tag: message.id,
    lang: s.lang,
  });
  notification.onclick = () => {
    notification.close();
    window.focus();
    navigate(messageAddress(message.chatId, message.id));
  };
}

const supported = () => typeof Notification === 'function';

/**
 * Follows the store until the answered function is called, which gives the title back.
 * The approvals already waiting when a workspace is loaded are only counted; each one
 * that arrives later is announced once.
 */
export function watchNeedsYou(): () => void {
  let known = new Set<string>();
  let workspace: string | null = null;
  let seen: State['messages'] | null = null;
  const check = () => {
    const s = getState();
    if (s.messages === seen && s.workspace?.id === workspace) return;
    seen = s.messages;
    const pending = s.phase === 'ready' ? pendingApprovals(s) : [];
    const title = titleWith(pending.length);
    if (document.title !== title) document.title = title;
    const fresh = s.workspace?.id !== workspace;
    workspace = s.workspace?.id ?? null;
    const on = s.notifications && supported() && Notification.permission === 'granted';
    if (!fresh) for (const message of toAnnounce(pending, known, on, document.hasFocus())) announce(message, s);
    known = new Set(pending.map((m) => m.id));
  };
  check();
  const unsubscribe = subscribe(check);
  return () => {
    unsubscribe();
    document.title = APP_TITLE;
  };
}

/** Turns notifications on (asking the system's permission first) or off. */
export async function setNotifications(on: boolean): Promise<void> {
  if (on) {
    if (!supported()) {
      showToast({ de: 'Hier gibt es keine Systembenachrichtigungen.', en: 'System notifications are not available here.' });
      return;
    }
    const permission = Notification.permission === 'granted' ? 'granted' : await Notification.requestPermission();
    if (permission !== 'granted') {
      showToast({
        de: 'Benachrichtigungen sind blockiert. Erlaube sie in den Einstellungen des Browsers.',
        en: 'Notifications are blocked. Allow them in the browser settings.',
      });
      return;
    }
  }
  local.set(NOTIFY_KEY, on ? 'on' : 'off');
  update(() => ({ notifications: on }));
}
