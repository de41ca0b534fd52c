// The band under the chat header while one of the chat's calls is live, with its clock.
import { useEffect, useState } from 'preact/hooks';
import type { Call } from '@marn/contract';
import { BotAvatar } from '../ui/avatar/avatar';
import { duration } from '../core/format';
import { useTranslate } from '../core/i18n';
import { botById } from '../core/selectors';
import { useStore } from '../core/store';
import type { Bot } from '../core/types';
import { onCallLine } from './call-texts';
import { CallDetail } from './dialogs';
import { LevelBars } from './level-bars';

/** Whole seconds since the call started, never below 0. */
export const elapsedSeconds = (startedAt: number, now: number) => Math.max(0, Math.round((now - startedAt) / 1000));

function Bar({ call, bot }: { call: Call; bot: Bot }) {
  const { t } = useTranslate();
  const [now, setNow] = useState(Date.now);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  return (
    <div class="live-call-bar" role="status">
      <BotAvatar bot={{ ...bot, status: 'live' }} size={28} rings />
      <span class="live-call-text">{t(onCallLine(call, bot.name))}</span>
      <LevelBars />
      <time class="live-call-clock">{duration(elapsedSeconds(call.startedAt, now))}</time>
      <button type="button" class="button live-call-details" onClick={() => setOpen(true)}>
        Details
      </button>
      {open && <CallDetail callId={call.id} onClose={() => setOpen(false)} />}
    </div>
  );
}

export function LiveCallBar({ chatId }: { chatId: string }) {
  const call = useStore((s) => s.calls.find((c) => c.chatId === chatId && c.state === 'live' && botById(s, c.botId)));
  const bot = useStore((s) => (call ? botById(s, call.botId) : undefined));
  if (!call || !bot) return null;
  return <Bar key={call.id} call={call} bot={bot} />;
}
