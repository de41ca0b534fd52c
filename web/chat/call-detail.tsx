// A call's details in a side sheet: who talked, the task, what went wrong and the transcript.
import type { Call } from '@marn/contract';
import { useEffect } from 'preact/hooks';
import { getCall } from '../core/endpoints';
import { dayTime, duration, quote } from '../core/format';
import { useTranslate } from '../core/i18n';
import { upsertCall } from '../core/reducers';
import { botById, personById } from '../core/selectors';
import { useStore } from '../core/store';
import type { Bot } from '../core/types';
import { BotAvatar } from '../ui/avatar/avatar';
import { Sheet } from '../ui/sheet';
import { DirectionIcon, StateBadge } from './call-badges';
import { aiNote, counterpartInitials } from './call-texts';
import './call-detail.css';

/**
 * Fetches a transcript the service has and the store lacks, once per opening or when the open
 * call ends with one; a failure leaves the loading text.
 */
function useTranscript(call: Call | undefined) {
  const wanted = call?.hasTranscript === true && call.transcript.length === 0;
  const id = call?.id;
  useEffect(() => {
    if (!wanted || !id) return;
    getCall(id).then(
      (answer) => answer?.call && upsertCall(answer.call),
      () => {},
    );
  }, [id, wanted]);
}

function emptyTranscript(call: Call) {
  if (call.state === 'live') return { de: 'Die Mitschrift kommt, sobald das Gespräch vorbei ist.', en: 'The transcript arrives once the call is over.' };
  if (call.hasTranscript) return { de: 'Lädt die Mitschrift …', en: 'Loading the transcript …' };
  if (call.state === 'failed')
    return { de: 'Der Anruf kam nicht zustande, es gibt keine Mitschrift.', en: 'The call did not go through, there is no transcript.' };
  return { de: 'Zu diesem Anruf gibt es keine Mitschrift.', en: 'There is no transcript for this call.' };
}

function Content({ call, bot }: { call: Call; bot: Bot }) {
  const { t, lang } = useTranslate();
  const placedBy = useStore((s) => (call.direction === 'out' && call.placedBy ? personById(s, call.placedBy) : undefined));
  const live = call.state === 'live';
  const doing = live
    ? { de: `${bot.name} telefoniert`, en: `${bot.name} is on the call` }
    : call.direction === 'out'
      ? { de: `${bot.name} hat angerufen`, en: `${bot.name} made the call` }
      : { de: `${bot.name} hat abgenommen`, en: `${bot.name} answered` };
  return (
    <div class="call-detail">
      <div class="call-detail-head">
        <span class="call-initials" aria-hidden="true">
          {counterpartInitials(call.counterpart)}
        </span>
        <h3>{call.counterpart}</h3>
        <p class="call-detail-line">
          <BotAvatar bot={{ ...bot, status: live ? 'live' : 'idle' }} size={20} />
          {t(doing)}
        </p>
        <p class="call-detail-line">
          <DirectionIcon call={call} />
          {t(call.direction === 'in' ? { de: 'Eingehend', en: 'Incoming' } : { de: 'Ausgehend', en: 'Outgoing' })}
          <span aria-hidden="true">·</span>
          {call.number}
        </p>
        <p class="call-detail-line">
          <StateBadge state={call.state} />
          {call.seconds > 0 && <span>{duration(call.seconds)}</span>}
          <span aria-hidden="true">·</span>
          {dayTime(call.at, lang)}
        </p>
      </div>
      {call.task.de && (
        <section>
          <h4>{t({ de: 'Auftrag', en: 'Task' })}</h4>
          <p>{t(call.task)}</p>
          {placedBy && <p class="call-detail-dim">{t({ de: `Freigegeben von ${placedBy.name}`, en: `Approved by ${placedBy.name}` })}</p>}
        </section>
      )}
      {call.result?.de && (
        <section>
          <h4>{t({ de: 'Was nicht geklappt hat', en: 'What went wrong' })}</h4>
          <p>{t(call.result)}</p>
        </section>
      )}
      <section>
        <h4>{t({ de: 'Mitschrift', en: 'Transcript' })}</h4>
        {call.transcript.length > 0 ? (
          <ol class="transcript">
            {call.transcript.map((turn, index) => (
              <li key={index} class={turn.who}>
                <span class="transcript-who">{turn.who === 'bot' ? bot.name : call.counterpart}</span>
                <span class="transcript-text">{quote(t(turn.text), lang)}</span>
              </li>
            ))}
          </ol>
        ) : (
          <p class="call-detail-dim">{t(emptyTranscript(call))}</p>
        )}
      </section>
      <p class="call-detail-note">{t(aiNote(bot.name))}</p>
    </div>
  );
}

/** Open while `callId` names a call in the store. */
export function CallDetail({ callId, onClose }: { callId: string | null; onClose: () => void }) {
  const { t } = useTranslate();
  const call = useStore((s) => (callId ? s.calls.find((c) => c.id === callId) : undefined));
  const bot = useStore((s) => (call ? botById(s, call.botId) : undefined));
  useTranscript(call);
  if (!call) return null;
  const name = bot?.name ?? '';
  return (
    <Sheet title={t({ de: `${name}: Anruf`, en: `${name}: call` })} width={500} onClose={onClose}>
      {bot && <Content call={call} bot={bot} />}
    </Sheet>
  );
}
