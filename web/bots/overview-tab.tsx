// The overview of a bot: what it can do, what it did lately, its routines and follow-ups.
import type { Lang, ProviderKey, TextPair, UlvarionAi } from '@marn/contract';
import type { ComponentChildren } from 'preact';
import { useId, useMemo } from 'preact/hooks';
import { Brain, Monitor, Phone, Timer } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { isAdmin } from '../core/selectors';
import { useFields, useStore, type State } from '../core/store';
import type { Bot, Message } from '../core/types';
import { Link } from '../ui/link';
import { updateBot } from './actions';
import { FollowupsSection } from './followups-section';
import type { Tab } from './tabs';
import { modelLabelPair, parseModelId, providerName } from '../core/models';
import { scheduleText } from '../workspace';
import { Switch } from '../ui/switch';

/** What the thinking row says about the bot's model in this workspace. */
export function thinkingRow(model: string, keys: ProviderKey[], ai: UlvarionAi | null) {
  const { provider } = parseModelId(model);
  const viaMaker = provider === 'ulvarion';
  const claude = provider === 'anthropic' || model.startsWith('ulvarion/claude-');
  const available = ai?.available === true;
  const usable = viaMaker ? available : keys.some((k) => k.provider === provider);
  const label = modelLabelPair(model);
  const title: TextPair = claude
    ? { de: 'Denken und im Web suchen', en: 'Think and search the web' }
    : { de: 'Denken und Webseiten lesen', en: 'Think and read web pages' };
  let body: TextPair;
  if (usable && viaMaker) body = { de: `Mit ${label.de}, bezahlt aus dem Ulvarion-Guthaben.`, en: `With ${label.en}, paid from the Ulvarion balance.` };
  else if (usable) body = { de: `Mit ${label.de}, über den Schlüssel des Workspaces.`, en: `With ${label.en}, using the workspace's key.` };
  else if (viaMaker)
    body = {
      de: 'Modelle über Ulvarion sind gerade nicht verfügbar. Wähle im Steckbrief ein Modell mit eigenem Schlüssel.',
      en: 'Models via Ulvarion are not available right now. Pick a model with a key of your own in the profile.',
    };
  else if (available)
    body = {
      de: 'Braucht einen Schlüssel in den Einstellungen, oder du wählst im Steckbrief ein Modell über Ulvarion.',
      en: 'Needs a key in the settings, or you pick a model via Ulvarion in the profile.',
    };
  else if (claude) body = { de: 'Braucht einen Claude-Schlüssel in den Einstellungen.', en: 'Needs a Claude key in the settings.' };
  else
    body = {
      de: `Braucht einen Schlüssel für ${providerName(provider, 'de')} in den Einstellungen.`,
      en: `Needs a key for ${providerName(provider, 'en')} in the settings.`,
    };
  const action: 'change' | 'set-up' = usable || viaMaker || available ? 'change' : 'set-up';
  return { title, body, action, setUpHref: claude ? '/settings#ai' : '/settings#ai-providers' };
}

/** The bot's last five texts, approvals and calls in the store, newest first. */
export function recentOf(s: Pick<State, 'messages'>, botId: string): Message[] {
  const mine = s.messages
    .entries()
    .flatMap(([, list]) => list.filter((m) => m.author === botId && (m.kind === 'text' || m.kind === 'approval' || m.kind === 'call')));
  const order = (m: Message) => m.sentAt ?? '';
  return mine.sort((a, b) => (order(a) < order(b) ? 1 : order(a) > order(b) ? -1 : 0)).slice(0, 5);
}

function recentText(m: Message, lang: Lang): string {
  if (m.kind === 'approval') return m.title?.[lang] ?? '';
  if (m.kind === 'call') return lang === 'de' ? 'Anruf' : 'Call';
  return m.text?.[lang] ?? '';
}

function Row(props: { icon: ComponentChildren; title: string; body: string; action: (titleId: string) => ComponentChildren }) {
  const id = useId();
  return (
    <li class="ability">
      <span class="ability-icon" aria-hidden="true">
        {props.icon}
      </span>
      <span class="ability-text">
        <strong id={id}>{props.title}</strong>
        <span>{props.body}</span>
      </span>
      <span class="ability-action">{props.action(id)}</span>
    </li>
  );
}

function Abilities({ bot, onTab }: { bot: Bot; onTab: (tab: Tab) => void }) {
  const { t } = useTranslate();
  const s = useFields('keys', 'ulvarionAi', 'computers', 'me', 'workspace');
  const thinking = thinkingRow(bot.model.name, s.keys, s.ulvarionAi);
  const computer = bot.computerId ? s.computers.find((c) => c.id === bot.computerId) : undefined;
  const mayToggle = bot.createdBy === s.me || isAdmin(s);
  const change = t({ de: 'Ändern', en: 'Change' });
  const tabButton = (label: string, tab: Tab) => () => (
    <button type="button" class="button compact" onClick={() => onTab(tab)}>
      {label}
    </button>
  );
  const alwaysOnText: TextPair = bot.alwaysOn
    ? {
        de: 'Schaut alle 30 Minuten nach, ob in seinen Chats etwas fällig ist, und meldet sich dann selbst. Ohne Neuigkeiten nur alle 3 Stunden. Jede Prüfung zählt zum KI-Budget.',
        en: 'Checks every 30 minutes whether something is due in its chats and then speaks up on its own. Without news only every 3 hours. Every check counts toward the AI budget.',
      }
    : {
        de: 'Auf Wunsch schaut der Bot alle 30 Minuten selbst nach, ob in seinen Chats etwas fällig ist, und meldet sich dann.',
        en: 'If you like, the bot checks every 30 minutes whether something is due in its chats and then speaks up.',
      };
  const notYours: TextPair = {
    de: ' Umschalten können die Person, die ihn angelegt hat, und Admins.',
    en: ' The person who created it and admins can switch this.',
  };
  return (
    <section class="bot-section">
      <h2>{t({ de: 'Was der Bot kann', en: 'What the bot can do' })}</h2>
      <ul class="abilities">
        <Row
          icon={<Brain size={18} />}
          title={t(thinking.title)}
          body={t(thinking.body)}
          action={
            thinking.action === 'change'
              ? tabButton(t({ de: 'Modell ändern', en: 'Change model' }), 'profile')
              : () => (
                  <Link href={thinking.setUpHref} class="button compact">
                    {t({ de: 'Einrichten', en: 'Set up' })}
                  </Link>
                )
          }
        />
        <Row
          icon={<Monitor size={18} />}
          title={computer ? t({ de: `Arbeitet auf ${computer.name}`, en: `Works on ${computer.name}` }) : t({ de: 'Kein Rechner', en: 'No computer' })}
          body={
            computer
              ? `${computer.status === 'online' ? t({ de: 'verbunden', en: 'connected' }) : 'offline'} · ${t(
                  bot.askCommands
                    ? { de: 'fragt vor jedem Befehl', en: 'asks before every command' }
                    : { de: 'führt Befehle selbst aus', en: 'runs commands on its own' },
                )}`
              : t({ de: 'Mit einem Rechner führt er Befehle aus und arbeitet mit Dateien.', en: 'With a computer it runs commands and works with files.' })
          }
          action={tabButton(computer ? change : t({ de: 'Zuweisen', en: 'Assign' }), 'computer')}
        />
        <Row
          icon={<Phone size={18} />}
          title={bot.phone?.number || t({ de: 'Keine Nummer', en: 'No number' })}
          body={t(
            !bot.phone
              ? { de: 'Mit einer Ulvarion-Nummer telefoniert er für dich.', en: 'With an Ulvarion number it makes calls for you.' }
              : bot.phone.inbound
                ? { de: 'ruft an und nimmt Anrufe an', en: 'calls and answers calls' }
                : { de: 'ruft an, nach Freigabe', en: 'calls, after approval' },
          )}
          action={tabButton(bot.phone ? change : t({ de: 'Einrichten', en: 'Set up' }), 'phone')}
        />
        <Row
          icon={<Timer size={18} />}
          title={t({ de: 'Dauerbetrieb', en: 'Always on' })}
          body={t(alwaysOnText) + (mayToggle ? '' : t(notYours))}
          action={(titleId) => (
            <Switch checked={bot.alwaysOn} disabled={!mayToggle} labelledBy={titleId} onChange={(on) => void updateBot(bot.id, { alwaysOn: on })} />
          )}
        />
      </ul>
    </section>
  );
}

function Recent({ bot }: { bot: Bot }) {
  const { t, lang } = useTranslate();
  const messages = useStore((s) => s.messages);
  const chats = useStore((s) => s.chats);
  const recent = useMemo(() => recentOf({ messages }, bot.id), [messages, bot.id]);
  return (
    <section class="bot-section">
      <h2>{t({ de: 'Zuletzt', en: 'Recently' })}</h2>
      {recent.length === 0 ? (
        <p class="bot-empty">
          {t({ de: 'Noch nichts erledigt. Schreib im Chat, was zu tun ist.', en: 'Nothing done yet. Say in the chat what needs doing.' })}
        </p>
      ) : (
        <ul class="bot-list">
          {recent.map((m) => (
            <li key={m.id}>
              <Link href={`/chat/${encodeURIComponent(m.chatId)}`} class="bot-list-row">
                <time>{m.at}</time>
                <span class="bot-list-main">{recentText(m, lang)}</span>
                <span class="bot-list-aside">{t(chats.find((c) => c.id === m.chatId)?.title ?? '')}</span>
              </Link>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function Routines({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  const all = useStore((s) => s.routines);
  const routines = all.filter((r) => r.botId === bot.id);
  return (
    <section class="bot-section">
      <div class="bot-section-head">
        <h2>{t({ de: 'Routinen', en: 'Routines' })}</h2>
        <Link href={`/routines?bot=${encodeURIComponent(bot.id)}`}>{t({ de: 'Neue Routine', en: 'New routine' })}</Link>
      </div>
      {routines.length === 0 ? (
        <p class="bot-empty">
          {t({
            de: 'Noch keine. Mit einer Routine erledigt der Bot Aufgaben von selbst, zum Beispiel jeden Morgen.',
            en: 'None yet. With a routine the bot handles tasks on its own, for example every morning.',
          })}
        </p>
      ) : (
        <ul class="bot-list">
          {routines.map((r) => (
            <li key={r.id} class="bot-list-row">
              <span class={r.enabled ? 'bot-list-main' : 'bot-list-main dim'}>{t(r.title)}</span>
              <span class="bot-list-aside">{r.enabled ? t(scheduleText(r)) : t({ de: 'pausiert', en: 'paused' })}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function OverviewTab({ bot, onTab }: { bot: Bot; onTab: (tab: Tab) => void }) {
  return (
    <>
      <Abilities bot={bot} onTab={onTab} />
      <Recent bot={bot} />
      <Routines bot={bot} />
      <FollowupsSection bot={bot} />
    </>
  );
}
