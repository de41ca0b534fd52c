// A bot's status words in the status colour, with a pulsing dot while it is on a call.
import { statusColor } from './avatar/avatar';
import { useTranslate } from '../core/i18n';
import type { Bot } from '../core/types';

export function BotStatus({ bot, dot = false }: { bot: Bot; dot?: boolean }) {
  const { t } = useTranslate();
  return (
    <span class="bot-status" style={{ color: statusColor(bot.status) }}>
      {dot && bot.status === 'live' && <span class="live-dot" aria-hidden="true" />}
      {t(bot.statusText)}
    </span>
  );
}
