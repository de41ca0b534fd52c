// The start page: what needs the person, what the bots are doing, and what got done today.
import { CircleCheck, Check, ChevronRight, Bot as BotIcon, Monitor, Phone, Plus, Repeat, Sparkles, Users } from 'lucide-preact';
import { useMemo } from 'preact/hooks';
import { ApprovalCard, LevelBars, onCallLine, useOpenDirectChat, useRowContext, type RowContext } from '../chat';
import { BotAvatar } from '../ui/avatar/avatar';
import { clockTime, firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import { botById, directChatOf, pendingApprovals, personById } from '../core/selectors';
import { BotStatus } from '../ui/bot-status';
import { Link } from '../ui/link';
import { navigate } from '../core/router';
import { useFields, useStore } from '../core/store';
import type { Bot, Message } from '../core/types';
import { CHECKLIST_FIELDS, checklist } from './checklist';
import { doneToday } from './done-today';
import { summaryLine } from './summary';
import './home.css';

function Greeting() {
  const { t } = useTranslate();
  const me = useStore((s) => personById(s, s.me));
  const pending = useStore((s) => pendingApprovals(s).length);
  const working = useStore((s) => s.bots.filter((b) => b.status === 'working' || b.status === 'live').length);
  return (
    <header class="home-greeting">
      <h1>{me ? t({ de: `Hallo ${firstName(me.name)}`, en: `Hello ${firstName(me.name)}` }) : t({ de: 'Deine Marn', en: 'Your marn' })}</h1>
      <p>{t(summaryLine(pending, working))}</p>
    </header>
  );
}

function BotTile({ bot }: { bot: Bot }) {
  const chat = useStore((s) => directChatOf(s, bot.id));
  const { busy, open } = useOpenDirectChat();
  const face = (
    <>
      <BotAvatar bot={bot} size={56} rings />
      <strong>{bot.name}</strong>
      <BotStatus bot={bot} dot />
    </>
  );
  return chat ? (
    <Link href={`/chat/${chat.id}`} class="bot-tile">
      {face}
    </Link>
  ) : (
    <button type="button" class="bot-tile" disabled={busy === bot.id} onClick={() => void open(bot.id)}>
      {face}
    </button>
  );
}

function BotsStrip() {
  const { t } = useTranslate();
  const bots = useStore((s) => s.bots);
  return (
    <section class="bots-strip" aria-label={t({ de: 'Die Marn gerade', en: 'The marn right now' })}>
      {bots.map((bot) => (
        <BotTile key={bot.id} bot={bot} />
      ))}
      <Link href="/bots/new" class="bot-tile new">
        <span class="new-circle" aria-hidden="true">
          <Plus size={22} />
        </span>
        <strong>{bots.length ? t({ de: 'Neuer Bot', en: 'New bot' }) : t({ de: 'Erster Bot', en: 'First bot' })}</strong>
        <span>{t({ de: 'mit eigener Aufgabe', en: 'with its own job' })}</span>
      </Link>
    </section>
  );
}

function LiveCalls() {
  const { t } = useTranslate();
  const calls = useStore((s) => s.calls);
  const bots = useStore((s) => s.bots);
  return (
    <>
      {calls.map((call) => {
        const bot = call.state === 'live' ? bots.find((b) => b.id === call.botId) : undefined;
        if (!bot) return null;
        return (
          <Link key={call.id} href={call.chatId ? `/chat/${call.chatId}` : '/calls'} class="live-band">
            <BotAvatar bot={{ ...bot, status: 'live' }} size={40} rings />
            <span class="live-band-text">
              <strong>{t(onCallLine(call, bot.name))}</strong>
              {call.task.de && <span>{t(call.task)}</span>}
            </span>
            <LevelBars />
            <span class="live-band-go">
              {t({ de: 'Zum Chat', en: 'Go to the chat' })} <ChevronRight size={16} aria-hidden="true" />
            </span>
          </Link>
        );
      })}
    </>
  );
}

/** "Anders machen" on the home page goes to the approval's chat. */
const goToChat = (message: Message) => navigate(`/chat/${message.chatId}`);

function NeedsYouItem({ message, ctx }: { message: Message; ctx: RowContext }) {
  const { t } = useTranslate();
  const bot = useStore((s) => botById(s, message.author));
  const chat = useStore((s) => s.chats.find((c) => c.id === message.chatId));
  return (
    <li class="needs-item">
      <div class="needs-line">
        {bot && <BotAvatar bot={bot} size={24} />}
        <strong>{bot?.name}</strong>
        {chat &&
          (chat.kind === 'group' ? (
            <span>
              in <Link href={`/chat/${chat.id}`}>#{t(chat.title)}</Link>
            </span>
          ) : (
            <Link href={`/chat/${chat.id}`}>{t({ de: 'im Direktchat', en: 'in your direct chat' })}</Link>
          ))}
        <time>{message.at}</time>
      </div>
      <ApprovalCard message={message} ctx={ctx} />
    </li>
  );
}

function NeedsYou() {
  const { t } = useTranslate();
  const source = useFields('messages', 'me');
  const pending = useMemo(() => pendingApprovals(source), [source]);
  const ctx = useRowContext(goToChat);
  return (
    <section class="home-section" aria-labelledby="needs-you">
      <h2 id="needs-you">{t({ de: 'Braucht dich', en: 'Needs you' })}</h2>
      {pending.length ? (
        <ul class="needs-list">
          {pending.map((message) => (
            <NeedsYouItem key={message.id} message={message} ctx={ctx} />
          ))}
        </ul>
      ) : (
        <div class="home-empty">
          <CircleCheck size={22} aria-hidden="true" />
          <strong>{t({ de: 'Alles entschieden', en: 'All decided' })}</strong>
          <p>
            {t({
              de: 'Bevor ein Bot anruft oder, wenn du es so eingestellt hast, einen Befehl ausführt, fragt er dich hier.',
              en: 'Before a bot calls or, if you set it up that way, runs a command, it asks you here.',
            })}
          </p>
        </div>
      )}
    </section>
  );
}

const STEP_ICONS = { ai: Sparkles, bot: BotIcon, computer: Monitor, phone: Phone, team: Users };

function Checklist() {
  const { t } = useTranslate();
  // None of it changes while a reply is written.
  const source = useFields(...CHECKLIST_FIELDS);
  const steps = useMemo(() => checklist(source), [source]);
  const done = steps.filter((s) => s.done).length;
  if (done === steps.length) return null;
  return (
    <section class="home-section" aria-labelledby="first-steps">
      <h2 id="first-steps">
        {t({ de: 'Erste Schritte', en: 'First steps' })}{' '}
        <span class="home-count">{t({ de: `${done} von ${steps.length}`, en: `${done} of ${steps.length}` })}</span>
      </h2>
      <ul class="checklist">
        {steps.map((step) => {
          const Icon = step.done ? Check : STEP_ICONS[step.key];
          return (
            <li key={step.key}>
              <Link href={step.href} class={step.done ? 'check-step done' : 'check-step'}>
                <Icon size={18} aria-hidden="true" />
                <span>
                  <strong>
                    {step.done ? <s>{t(step.title)}</s> : t(step.title)}
                    {step.optional && !step.done && ' · optional'}
                  </strong>
                  {!step.done && <small>{t(step.text)}</small>}
                </span>
              </Link>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

function DoneToday() {
  const { t } = useTranslate();
  const source = useFields('calls', 'routines');
  const bots = useStore((s) => s.bots);
  const entries = useMemo(() => doneToday(source), [source]);
  return (
    <section class="home-section" aria-labelledby="done-today">
      <h2 id="done-today">{t({ de: 'Heute erledigt', en: 'Done today' })}</h2>
      {entries.length ? (
        <ul class="done-list">
          {entries.map((entry) => {
            const bot = bots.find((b) => b.id === entry.botId);
            const Icon = entry.kind === 'call' ? Phone : Repeat;
            return (
              <li key={entry.key}>
                <Link href={entry.href} class="done-entry">
                  {bot && <BotAvatar bot={bot} size={28} />}
                  <Icon size={16} aria-hidden="true" />
                  <strong>{bot?.name}</strong>
                  <span class="done-text">{t(entry.text)}</span>
                  <time>{clockTime(entry.at)}</time>
                </Link>
              </li>
            );
          })}
        </ul>
      ) : (
        <p class="home-note">
          {t({ de: 'Heute ist noch nichts erledigt. Gib einem Bot im Chat eine Aufgabe.', en: 'Nothing is done yet today. Give a bot a task in its chat.' })}
        </p>
      )}
    </section>
  );
}

export function HomePage() {
  return (
    <div class="page-content home">
      <Greeting />
      <BotsStrip />
      <LiveCalls />
      <NeedsYou />
      <Checklist />
      <DoneToday />
    </div>
  );
}
