// The bot pane: who the bot is, what it can do, what it will come back to, its routines and instructions.
import type { Routine } from '@marn/contract';
import { Clock, Cpu, Phone, PhoneIncoming, X } from 'lucide-preact';
import { useEffect } from 'preact/hooks';
import { dateTime } from '../../core/format';
import { removeFollowup } from '../../core/followups';
import { useTranslate } from '../../core/i18n';
import { reloadFollowups } from '../../core/reloads';
import { routinesOf } from '../../core/selectors';
import { useStore } from '../../core/store';
import type { Bot } from '../../core/types';
import { BotAvatar } from '../../ui/avatar/avatar';
import { BotStatus } from '../../ui/bot-status';
import { Link } from '../../ui/link';
import { Switch } from '../../ui/switch';
import { runRoutine, scheduleText, toggleRoutine } from '../../workspace';
import { phoneNote } from './panes';

const SHOWN_FOLLOWUPS = 3;

function Abilities({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  const people = useStore((s) => s.people);
  const computer = useStore((s) => (bot.computerId ? s.computers.find((c) => c.id === bot.computerId) : undefined));
  const online = computer?.status === 'online';
  const inbound = t({ de: 'Nimmt Anrufe an', en: 'Answers calls' });
  return (
    <ul class="details-rows">
      <li class="details-row">
        <Phone size={18} aria-hidden="true" />
        <span class="details-row-text">
          <strong>{bot.phone ? bot.phone.number : t({ de: 'Keine Nummer', en: 'No number' })}</strong>
          <small>{t(phoneNote(bot, people))}</small>
        </span>
        {bot.phone?.inbound && <PhoneIncoming size={16} class="details-inbound" role="img" aria-label={inbound} title={inbound} />}
      </li>
      <li class="details-row">
        <Cpu size={18} aria-hidden="true" />
        <span class="details-row-text">
          <strong>{computer ? computer.name : t({ de: 'Kein Rechner', en: 'No computer' })}</strong>
          <small>
            {computer
              ? `${t(online ? { de: 'verbunden', en: 'connected' } : { de: 'offline', en: 'offline' })} · ${t(
                  bot.askCommands
                    ? { de: 'fragt vor jedem Befehl', en: 'asks before every command' }
                    : { de: 'arbeitet selbstständig', en: 'works on its own' },
                )}`
              : t({ de: 'Ohne Rechner denkt und sucht der Bot nur.', en: 'Without a computer the bot only thinks and searches.' })}
          </small>
        </span>
        <span class={online ? 'details-dot online' : 'details-dot'} aria-hidden="true" />
      </li>
      {bot.alwaysOn && (
        <li class="details-row">
          <Clock size={18} aria-hidden="true" />
          <span class="details-row-text">
            <strong>{t({ de: 'Dauerbetrieb', en: 'Always on' })}</strong>
            <small>{t({ de: 'schaut alle 30 Minuten selbst nach', en: 'checks in on its own every 30 minutes' })}</small>
          </span>
        </li>
      )}
    </ul>
  );
}

function Followups({ bot }: { bot: Bot }) {
  const { t, lang } = useTranslate();
  const followups = useStore((s) => s.followups[bot.id]);
  useEffect(() => {
    void reloadFollowups(bot.id);
  }, [bot.id]);
  if (!followups?.length) return null;
  const remove = t({ de: 'Wiedervorlage streichen', en: 'Remove follow-up' });
  return (
    <section class="details-section">
      <h3>{t({ de: 'Wiedervorlagen', en: 'Follow-ups' })}</h3>
      <ul class="details-rows">
        {followups.slice(0, SHOWN_FOLLOWUPS).map((f) => (
          <li key={f.id} class="details-row">
            <span class="details-row-text">
              <span class="details-clamp-2">{f.note}</span>
              <small>{dateTime(f.dueAt, lang)}</small>
            </span>
            <button type="button" class="icon-button small" aria-label={remove} title={remove} onClick={() => void removeFollowup(bot.id, f)}>
              <X size={16} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
      {followups.length > SHOWN_FOLLOWUPS && (
        <Link href={`/bots/${bot.id}`} class="details-link">
          {t({ de: `Alle ${followups.length}`, en: `All ${followups.length}` })}
        </Link>
      )}
    </section>
  );
}

function RoutineRow({ routine }: { routine: Routine }) {
  const { t } = useTranslate();
  return (
    <li class="details-row">
      <span class="details-row-text">
        <strong>{t(routine.title)}</strong>
        <small>{t(scheduleText(routine))}</small>
      </span>
      <button type="button" class="button details-run" disabled={routine.lastStatus === 'running'} onClick={() => void runRoutine(routine.id)}>
        {t({ de: 'Jetzt ausführen', en: 'Run now' })}
      </button>
      <Switch
        label={t({ de: `${routine.title.de} an`, en: `${routine.title.en} on` })}
        checked={routine.enabled}
        onChange={() => void toggleRoutine(routine.id)}
      />
    </li>
  );
}

function Routines({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  const routines = useStore((s) => routinesOf(s, bot.id));
  return (
    <section class="details-section">
      <div class="details-section-head">
        <h3>{t({ de: 'Routinen', en: 'Routines' })}</h3>
        <Link href={`/routines?bot=${encodeURIComponent(bot.id)}`} class="details-link">
          {t({ de: 'Neue Routine', en: 'New routine' })}
        </Link>
      </div>
      {routines.length > 0 ? (
        <ul class="details-rows">
          {routines.map((r) => (
            <RoutineRow key={r.id} routine={r} />
          ))}
        </ul>
      ) : (
        <p class="details-empty">
          {t({
            de: 'Keine Routinen. Damit erledigt der Bot Aufgaben von selbst, zum Beispiel jeden Morgen um 8.',
            en: 'No routines. With one the bot handles tasks on its own, for example every morning at 8.',
          })}
        </p>
      )}
    </section>
  );
}

export function BotPane({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  return (
    <div class="details-panel">
      <div class="details-bot-head">
        <BotAvatar bot={bot} size={44} rings />
        <span class="details-row-text">
          <strong class="details-bot-name">{bot.name}</strong>
          <BotStatus bot={bot} />
        </span>
        <Link href={`/bots/${bot.id}`} class="details-link">
          {t({ de: 'Bearbeiten', en: 'Edit' })}
        </Link>
      </div>
      <Abilities bot={bot} />
      <Followups bot={bot} />
      <Routines bot={bot} />
      {bot.instructions.de && (
        <section class="details-section">
          <h3>{t({ de: 'Anweisungen', en: 'Instructions' })}</h3>
          <p class="details-clamp-6">{t(bot.instructions)}</p>
        </section>
      )}
    </div>
  );
}
