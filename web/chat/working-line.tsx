// The member bots at work, between the messages and the composer.
import { BotAvatar } from '../ui/avatar/avatar';
import { BotStatus } from '../ui/bot-status';
import { useStore } from '../core/store';
import type { Chat } from '../core/types';

export function WorkingLine({ chat }: { chat: Chat }) {
  const bots = useStore((s) => s.bots);
  const working = bots.filter((b) => b.status === 'working' && chat.members.includes(b.id));
  return (
    <div class="working-line" aria-live="polite">
      {working.map((bot) => (
        <span key={bot.id} class="working-bot">
          <BotAvatar bot={bot} size={20} rings />
          <strong>{bot.name}</strong>
          <BotStatus bot={bot} />
        </span>
      ))}
    </div>
  );
}
