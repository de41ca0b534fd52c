// A phone call in the conversation, from the store's call record.
import { useState } from 'preact/hooks';
import { BotAvatar } from '../ui/avatar/avatar';
import { duration } from '../core/format';
import { CallDetail } from './dialogs';
import { callStateLabel, callTitle } from './call-texts';
import type { RowContext } from './row-context';

export function CallCard({ callId, ctx }: { callId: string; ctx: RowContext }) {
  const { t } = ctx;
  const [open, setOpen] = useState(false);
  const call = ctx.calls.find((c) => c.id === callId);
  const bot = call && ctx.bots.find((b) => b.id === call.botId);
  if (!call || !bot) return null;
  const live = call.state === 'live';
  const second = [call.result, call.task].map((p) => (p ? t(p) : '')).find(Boolean) || call.number;
  return (
    <>
      <button type="button" class={live ? 'call-card live' : 'call-card'} onClick={() => setOpen(true)}>
        <BotAvatar bot={live ? { ...bot, status: 'live' } : bot} size={36} rings={live} />
        <span class="call-card-text">
          <span class="call-card-line">
            <strong>{t(callTitle(call))}</strong>
            {live ? (
              <span class="call-card-live">
                <span class="live-dot" aria-hidden="true" />
                {t(callStateLabel('live'))}
              </span>
            ) : (
              <span class="call-card-state">{call.seconds ? duration(call.seconds) : t(callStateLabel(call.state))}</span>
            )}
          </span>
          <span class="call-card-sub">{second}</span>
        </span>
        <span class="call-card-more">{live ? 'Details' : t({ de: 'Mitschrift', en: 'Transcript' })}</span>
      </button>
      {open && <CallDetail callId={call.id} onClose={() => setOpen(false)} />}
    </>
  );
}
