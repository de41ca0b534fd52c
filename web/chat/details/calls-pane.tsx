// The calls pane: the chat's phone calls, each opening its details.
import type { Call } from '@marn/contract';
import { useState } from 'preact/hooks';
import { dayTime, duration } from '../../core/format';
import { useTranslate } from '../../core/i18n';
import type { Bot } from '../../core/types';
import { DirectionIcon } from '../call-badges';
import { CallDetail } from '../dialogs';
import { callStateLabel } from '../call-texts';

function CallRow({ call, onOpen }: { call: Call; onOpen: () => void }) {
  const { t, lang } = useTranslate();
  const live = call.state === 'live';
  return (
    <li>
      <button type="button" class="details-row details-row-link details-call" onClick={onOpen}>
        <span class={live ? 'details-call-icon live' : 'details-call-icon'}>
          <DirectionIcon call={call} />
        </span>
        <span class="details-row-text">
          <strong>{call.counterpart}</strong>
          <small>
            {dayTime(call.at, lang)} · {call.seconds ? duration(call.seconds) : t(callStateLabel(call.state))}
          </small>
        </span>
        {live && <span class="live-dot" aria-hidden="true" />}
      </button>
    </li>
  );
}

/** `bot` is the bot of a direct chat: with a number it can be asked to call. */
export function CallsPane({ calls, bot }: { calls: Call[]; bot?: Bot }) {
  const { t } = useTranslate();
  const [open, setOpen] = useState<string | null>(null);
  if (calls.length === 0) {
    const name = bot?.name ?? '';
    return (
      <p class="details-empty">
        {t(
          bot?.phone
            ? {
                de: `Noch keine Anrufe. Bitte ${name} im Chat, jemanden anzurufen; vor dem Wählen fragt ${name} um Freigabe.`,
                en: `No calls yet. Ask ${name} in the chat to call someone; ${name} asks for approval before dialling.`,
              }
            : { de: 'Noch keine Anrufe in diesem Chat.', en: 'No calls in this chat yet.' },
        )}
      </p>
    );
  }
  return (
    <>
      <ul class="details-rows">
        {calls.map((call) => (
          <CallRow key={call.id} call={call} onOpen={() => setOpen(call.id)} />
        ))}
      </ul>
      <CallDetail callId={open} onClose={() => setOpen(null)} />
    </>
  );
}
