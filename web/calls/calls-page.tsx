// The calls page: calls in progress, the bots' numbers, and the history with its filter.
import type { Call } from '@marn/contract';
import { Phone, PhoneIncoming, PhoneMissed } from 'lucide-preact';
import { useEffect, useState } from 'preact/hooks';
import { CallDetail, DirectionIcon, StateBadge } from '../chat';
import { dayTime, duration } from '../core/format';
import { useTranslate } from '../core/i18n';
import { navigate, useLocation } from '../core/router';
import { useStore } from '../core/store';
import type { Bot } from '../core/types';
import { BotAvatar } from '../ui/avatar/avatar';
import { Choices } from '../ui/choices';
import { Link } from '../ui/link';
import { AssignCallDialog } from './assign-dialog';
import { type CallFilter, callsSubtitle, historyCalls } from './call-rules';
import './calls.css';

/** Whole seconds since `startedAt`, never below 0, redrawn every second. */
function RunningTime({ startedAt }: { startedAt: number }) {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  return <time class="call-row-time">{duration(Math.max(0, Math.floor((now - startedAt) / 1000)))}</time>;
}

function LiveRow({ call, bot, onOpen }: { call: Call; bot: Bot; onOpen: () => void }) {
  const { t } = useTranslate();
  const line =
    call.direction === 'out'
      ? { de: `${bot.name} ruft an: ${call.counterpart}`, en: `${bot.name} is calling: ${call.counterpart}` }
      : { de: `${bot.name} spricht mit ${call.counterpart}`, en: `${bot.name} is talking to ${call.counterpart}` };
  return (
    <button type="button" class="call-row live" onClick={onOpen}>
      <BotAvatar bot={{ ...bot, status: 'live' }} size={36} rings spread={1.6} />
      <span class="call-row-text">
        <strong>{t(line)}</strong>
        <span>{call.task.de ? t(call.task) : call.number}</span>
      </span>
      <span class="live-dot" aria-hidden="true" />
      <RunningTime startedAt={call.startedAt} />
    </button>
  );
}

function HistoryRow({ call, bot, onOpen }: { call: Call; bot: Bot | undefined; onOpen: () => void }) {
  const { t, lang } = useTranslate();
  const missed = call.state === 'missed' || call.state === 'failed';
  const detail = call.result?.de ? t(call.result) : call.task.de ? t(call.task) : call.number;
  return (
    <button type="button" class="call-row" onClick={onOpen}>
      {bot ? <BotAvatar bot={{ ...bot, status: 'idle' }} size={36} /> : <span class="call-row-space" />}
      <span class={missed ? 'call-row-icon missed' : 'call-row-icon'}>
        {missed ? <PhoneMissed size={16} aria-hidden="true" /> : <DirectionIcon call={call} />}
      </span>
      <span class="call-row-text">
        <strong>
          {call.counterpart} {missed && <StateBadge state={call.state} />}
        </strong>
        <span>
          {bot?.name ?? ''} · {detail}
        </span>
      </span>
      <span class="call-row-when">
        {dayTime(call.at, lang)}
        {call.seconds > 0 && <span>{duration(call.seconds)}</span>}
      </span>
    </button>
  );
}

function Numbers({ bots }: { bots: Bot[] }) {
  const { t } = useTranslate();
  const people = useStore((s) => s.people);
  const withNumber = bots.filter((bot) => bot.phone);
  if (withNumber.length === 0) {
    return (
      <div class="calls-empty">
        <strong>{t({ de: 'Noch kein Bot mit Nummer', en: 'No bot with a number yet' })}</strong>
        <p>
          {t({
            de: 'Gib einem Bot eine deiner Ulvarion-Nummern. Dann ruft er für dich an, nach deiner Freigabe, und nimmt auf Wunsch auch Anrufe an.',
            en: 'Give a bot one of your Ulvarion numbers. Then it calls for you, after your approval, and answers calls if you like.',
          })}
        </p>
        <Link href="/bots" class="button">
          {t({ de: 'Bot wählen', en: 'Choose a bot' })}
        </Link>
      </div>
    );
  }
  return (
    <ul class="calls-numbers">
      {withNumber.map((bot) => {
        const phone = bot.phone!;
        const owner = people.find((p) => p.id === phone.ownerId);
        const what = phone.inbound ? { de: 'ruft an und nimmt an', en: 'calls and answers' } : { de: 'ruft nur an', en: 'only calls' };
        return (
          <li key={bot.id}>
            <Link href={`/bots/${bot.id}#phone`} class="call-row">
              <BotAvatar bot={bot} size={32} />
              <span class="call-row-text">
                <strong>
                  {bot.name} · {phone.number}
                </strong>
                <span>
                  {t(what)}
                  {owner && t({ de: ` · Nummer von ${owner.name}`, en: ` · number of ${owner.name}` })}
                </span>
              </span>
              {phone.inbound && <PhoneIncoming size={16} aria-label={t({ de: 'Nimmt Anrufe an', en: 'Answers calls' })} />}
            </Link>
          </li>
        );
      })}
    </ul>
  );
}

export function CallsPage() {
  const { t } = useTranslate();
  const calls = useStore((s) => s.calls);
  const bots = useStore((s) => s.bots);
  const [filter, setFilter] = useState<CallFilter>('all');
  const [open, setOpen] = useState<string | null>(null);
  const { search } = useLocation();
  const assigning = new URLSearchParams(search).get('new') === '1';
  const canAssign = bots.some((bot) => bot.phone);
  const botOf = (call: Call) => bots.find((bot) => bot.id === call.botId);
  const live = calls.filter((call) => call.state === 'live' && botOf(call));
  const history = historyCalls(calls, filter);
  return (
    <div class="page-content calls-page">
      <header class="calls-head">
        <div class="calls-head-text">
          <h1 class="page-title">{t({ de: 'Anrufe', en: 'Calls' })}</h1>
          <p class="calls-subtitle">{t(callsSubtitle(calls))}</p>
        </div>
        {canAssign && (
          <button type="button" class="button primary" onClick={() => navigate('/calls?new=1')}>
            <Phone size={16} aria-hidden="true" /> {t({ de: 'Anruf beauftragen', en: 'Assign a call' })}
          </button>
        )}
      </header>
      {live.length > 0 && (
        <section aria-labelledby="calls-live">
          <h2 id="calls-live">{t({ de: 'Gerade am Telefon', en: 'On the phone now' })}</h2>
          {live.map((call) => (
            <LiveRow key={call.id} call={call} bot={botOf(call)!} onOpen={() => setOpen(call.id)} />
          ))}
        </section>
      )}
      <section aria-labelledby="calls-numbers">
        <h2 id="calls-numbers">{t({ de: 'Nummern deiner Bots', en: "Your bots' numbers" })}</h2>
        <Numbers bots={bots} />
      </section>
      <section aria-labelledby="calls-history">
        <h2 id="calls-history">{t({ de: 'Verlauf', en: 'History' })}</h2>
        {calls.length > 0 && (
          <Choices
            label="Filter"
            value={filter}
            onChange={setFilter}
            choices={[
              { value: 'all', label: t({ de: 'Alle', en: 'All' }) },
              { value: 'out', label: t({ de: 'Ausgehend', en: 'Outgoing' }) },
              { value: 'in', label: t({ de: 'Eingehend', en: 'Incoming' }) },
              { value: 'missed', label: t({ de: 'Nicht erreicht', en: 'Not reached' }) },
            ]}
          />
        )}
        {history.length > 0 ? (
          history.map((call) => <HistoryRow key={call.id} call={call} bot={botOf(call)} onOpen={() => setOpen(call.id)} />)
        ) : (
          <p class="calls-none">
            {calls.length > 0
              ? t({ de: 'Keine Anrufe in dieser Ansicht.', en: 'No calls in this view.' })
              : t({
                  de: 'Noch keine Anrufe. Bitte einen Bot mit Nummer im Chat, jemanden anzurufen.',
                  en: 'No calls yet. Ask a bot with a number in the chat to call someone.',
                })}
          </p>
        )}
      </section>
      <CallDetail callId={open} onClose={() => setOpen(null)} />
      {assigning && <AssignCallDialog onClose={() => navigate('/calls', true)} />}
    </div>
  );
}
