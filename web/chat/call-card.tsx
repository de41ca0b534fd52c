// A phone call in the conversation, from the store's call record.
import { BotAvatar } from '../ui/avatar/avatar';
import { duration } from '../core/format';
import { callStateLabel, callTitle } from './call-texts';
import type { RowContext } from './row-context';

export function CallCard({ callId, ctx }: { callId: string; ctx: RowContext }) {
  const { t } = ctx;
  const call = ctx.calls.find((c) => c.id === callId);
  const bot = call && ctx.bots.find((b) => b.id === call.botId);
  if (!call || !bot) return null;
  const live = call.state === 'live';
  const second = [call.result, call.task].map((p) => (p ? t(p) : '')).find(Boolean) || call.number;
  return (
    <div class={live ? 'call-card live' : 'call-card'}>
      <BotAvatar bot={live ? { ...bot, status: 'live' } : bot} size={36} rings={live} />
      <div class="call-card-text">
        <div class="call-card-line">
          <strong>{t(callTitle(call))}</strong>
          {live ? (
            <span class="call-card-live">
              <span class="live-dot" aria-hidden="true" />
              {t(callStateLabel('live'))}
            </span>
          ) : (
            <span class="call-card-state">{call.seconds ? duration(call.seconds) : t(callStateLabel(call.state))}</span>
          )}
        </div>
        <span class="call-card-sub">{second}</span>
      </div>
      <span class="call-card-more">{live ? 'Details' : t({ de: 'Mitschrift', en: 'Transcript' })}</span>
    </div>
  );
}
