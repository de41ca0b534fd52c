// Every bot of the workspace: cards to open them, and a table of what each one has and did.
import type { Call, Computer, Lang, Person, Routine, TextPair } from '@marn/contract';
import { memo } from 'preact/compat';
import { useMemo } from 'preact/hooks';
import { Pin, Plus } from 'lucide-preact';
import { firstName, isToday } from '../core/format';
import { useTranslate } from '../core/i18n';
import { pendingApprovals } from '../core/selectors';
import { useFields, useStore } from '../core/store';
import type { Bot } from '../core/types';
import { BotAvatar } from '../ui/avatar/avatar';
import { BotStatus } from '../ui/bot-status';
import { Link } from '../ui/link';
import './bots.css';

/** The line under the title: how many bots, and how many wait for the person. */
export function botsSubtitle(count: number, workspace: string, waiting: number): TextPair {
  if (count === 0) return { de: `Noch keine Bots in ${workspace}.`, en: `No bots in ${workspace} yet.` };
  const bots =
    count === 1
      ? { de: `${count} Bot in ${workspace}.`, en: `${count} bot in ${workspace}.` }
      : { de: `${count} Bots in ${workspace}.`, en: `${count} bots in ${workspace}.` };
  const wait =
    waiting === 0
      ? { de: 'Keiner wartet auf dich.', en: 'None are waiting for you.' }
      : waiting === 1
        ? { de: `${waiting} wartet auf dich.`, en: `${waiting} is waiting for you.` }
        : { de: `${waiting} warten auf dich.`, en: `${waiting} are waiting for you.` };
  return { de: `${bots.de} ${wait.de}`, en: `${bots.en} ${wait.en}` };
}

function countBy(keys: string[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const key of keys) counts.set(key, (counts.get(key) ?? 0) + 1);
  return counts;
}

/** Per bot, what it finished today: its ended calls and its routines that ran well. */
export function doneTodayByBot(calls: Call[], routines: Routine[], now = new Date()): Map<string, number> {
  const doneCalls = calls.filter((c) => c.state === 'done' && isToday(c.startedAt, now)).map((c) => c.botId);
  const doneRoutines = routines.filter((r) => r.lastStatus === 'done' && r.lastRunAt && isToday(r.lastRunAt, now)).map((r) => r.botId);
  return countBy([...doneCalls, ...doneRoutines]);
}

const BotCard = memo(function BotCard({ bot, lang }: { bot: Bot; lang: Lang }) {
  return (
    <li>
      <Link href={`/bots/${encodeURIComponent(bot.id)}`} class="bot-card">
        <BotAvatar bot={bot} size={72} rings spread={1.6} />
        <strong>{bot.name}</strong>
        {bot.role.de && <span class="bot-card-job">{bot.role[lang]}</span>}
        <BotStatus bot={bot} />
      </Link>
    </li>
  );
});

interface RowProps {
  bot: Bot;
  computer: Computer | undefined;
  routines: number;
  done: number;
  creator: Person | undefined;
  lang: Lang;
}

const BotRow = memo(function BotRow({ bot, computer, routines, done, creator, lang }: RowProps) {
  const t = (pair: TextPair) => pair[lang];
  return (
    <tr>
      <th scope="row">
        <Link href={`/bots/${encodeURIComponent(bot.id)}`} class="bot-row-name">
          <BotAvatar bot={bot} size={28} />
          <span class="bot-row-label">{bot.name}</span>
          {bot.pinned && (
            <span class="bot-pin" title={t({ de: 'angepinnt', en: 'pinned' })}>
              <Pin size={14} aria-hidden="true" />
              <span class="visually-hidden">{t({ de: 'angepinnt', en: 'pinned' })}</span>
            </span>
          )}
        </Link>
      </th>
      <td>{bot.phone?.number || <span class="dim">{t({ de: 'keine Nummer', en: 'no number' })}</span>}</td>
      <td>
        {computer ? (
          <span class="bot-computer">
            <span class={computer.status === 'online' ? 'dot online' : 'dot'} aria-hidden="true" />
            {computer.name} {computer.status === 'online' ? '(online)' : '(offline)'}
          </span>
        ) : (
          <span class="dim">{t({ de: 'kein Rechner', en: 'no computer' })}</span>
        )}
      </td>
      <td class={routines === 0 ? 'number dim' : 'number'}>{routines}</td>
      <td class="number">{done}</td>
      <td>{creator ? firstName(creator.name) : ''}</td>
    </tr>
  );
});

function BotTable({ bots, lang }: { bots: Bot[]; lang: Lang }) {
  const s = useFields('computers', 'routines', 'calls', 'people');
  const t = (pair: TextPair) => pair[lang];
  // Counted once per change of their lists, so a changed bot redraws only its own row.
  const routineCounts = useMemo(() => countBy(s.routines.filter((r) => r.enabled).map((r) => r.botId)), [s.routines]);
  const doneCounts = useMemo(() => doneTodayByBot(s.calls, s.routines), [s.calls, s.routines]);
  return (
    <div class="bot-table-wrap">
      <table class="bot-table">
        <thead>
          <tr>
            <th scope="col">Bot</th>
            <th scope="col">{t({ de: 'Telefon', en: 'Phone' })}</th>
            <th scope="col">{t({ de: 'Rechner', en: 'Computer' })}</th>
            <th scope="col">{t({ de: 'Routinen', en: 'Routines' })}</th>
            <th scope="col">{t({ de: 'Heute erledigt', en: 'Done today' })}</th>
            <th scope="col">{t({ de: 'Angelegt von', en: 'Created by' })}</th>
          </tr>
        </thead>
        <tbody>
          {bots.map((bot) => (
            <BotRow
              key={bot.id}
              bot={bot}
              computer={bot.computerId ? s.computers.find((c) => c.id === bot.computerId) : undefined}
              routines={routineCounts.get(bot.id) ?? 0}
              done={doneCounts.get(bot.id) ?? 0}
              creator={s.people.find((p) => p.id === bot.createdBy)}
              lang={lang}
            />
          ))}
        </tbody>
      </table>
    </div>
  );
}

/** Ids of the bots with an approval that waits for the person. */
function waitingBots(s: Parameters<typeof pendingApprovals>[0]): Set<string> {
  return new Set(pendingApprovals(s).map((m) => m.author));
}

export function BotsPage() {
  const { t, lang } = useTranslate();
  const bots = useStore((s) => s.bots);
  const workspace = useStore((s) => s.workspace?.name ?? '');
  const { messages, me } = useFields('messages', 'me');
  const waiting = useMemo(() => waitingBots({ messages, me }), [messages, me]);
  const waitingCount = bots.filter((b) => waiting.has(b.id)).length;
  return (
    <div class="page-content bots-page">
      <header class="bots-head">
        <div>
          <h1 class="page-title">Marn</h1>
          <p class="bots-subtitle">{t(botsSubtitle(bots.length, workspace, waitingCount))}</p>
        </div>
        <Link href="/bots/new" class="button primary">
          <Plus size={16} aria-hidden="true" />
          {t({ de: 'Neuer Bot', en: 'New bot' })}
        </Link>
      </header>
      {bots.length === 0 ? (
        <div class="empty-state bots-empty">
          <h2>{t({ de: 'Deine Marn ist noch leer', en: 'Your marn is still empty' })}</h2>
          <p>
            {t({
              de: 'Leg einen Bot mit einer klaren Aufgabe an. Er bekommt einen eigenen Chat, auf Wunsch einen Rechner und eine Nummer.',
              en: 'Create a bot with a clear job. It gets its own chat and, if you like, a computer and a number.',
            })}
          </p>
          <Link href="/bots/new" class="button primary">
            {t({ de: 'Ersten Bot anlegen', en: 'Create a first bot' })}
          </Link>
        </div>
      ) : (
        <>
          <section aria-labelledby="bots-all">
            <h2 id="bots-all" class="bots-section-title">
              {t({ de: 'Alle Bots', en: 'All bots' })}
            </h2>
            <ul class="bot-cards">
              {bots.map((bot) => (
                <BotCard key={bot.id} bot={bot} lang={lang} />
              ))}
            </ul>
          </section>
          <section aria-labelledby="bots-detail">
            <h2 id="bots-detail" class="bots-section-title">
              {t({ de: 'Im Detail', en: 'In detail' })}
            </h2>
            <BotTable bots={bots} lang={lang} />
          </section>
        </>
      )}
    </div>
  );
}
