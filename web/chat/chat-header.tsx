// The chat's header: who it is with, what they are doing, and the way to the details.
import { ArrowLeft, PanelRight } from 'lucide-preact';
import { BotAvatar, statusColor } from '../ui/avatar/avatar';
import { useTranslate } from '../core/i18n';
import { peopleAndBots } from '../core/counts';
import { Link } from '../ui/link';
import type { Bot, Chat } from '../core/types';
import { GroupIcon } from './chat-avatar';
import { roleAndStatus } from './members';

export interface ChatHeaderProps {
  chat: Chat;
  bots: Bot[];
  /** The people the details show: everyone for a group, else the members who are people. */
  people: number;
  /** Opens the details sheet; absent while the details stand beside the chat. */
  onDetails?: () => void;
}

export function ChatHeader({ chat, bots, people, onDetails }: ChatHeaderProps) {
  const { t } = useTranslate();
  const bot = chat.kind === 'bot' ? bots[0] : undefined;
  const sub = bot ? (
    <span style={{ color: statusColor(bot.status) }}>{t(roleAndStatus(bot))}</span>
  ) : (
    <span>{chat.topic?.de ? t(chat.topic) : t(peopleAndBots(people, bots.length))}</span>
  );
  return (
    <header class="chat-header">
      <Link href="/chats" class="icon-button narrow-only" aria-label={t({ de: 'Zurück zu den Chats', en: 'Back to chats' })}>
        <ArrowLeft size={18} aria-hidden="true" />
      </Link>
      {bot ? <BotAvatar bot={bot} size={36} rings /> : <GroupIcon size={36} />}
      <div class="chat-header-text">
        <h1>{t(chat.title)}</h1>
        <p>{sub}</p>
      </div>
      <div class="chat-header-side">
        {chat.kind === 'group' && (
          <span class="chat-header-bots">
            {bots.slice(0, 5).map((b) => (
              <BotAvatar key={b.id} bot={b} size={24} />
            ))}
          </span>
        )}
        {bot && (
          <Link href={`/bots/${bot.id}`} class="button chat-header-profile">
            {t({ de: 'Profil', en: 'Profile' })}
          </Link>
        )}
        {onDetails && (
          <button type="button" class="icon-button" aria-label={t({ de: 'Details anzeigen', en: 'Show details' })} onClick={onDetails}>
            <PanelRight size={18} aria-hidden="true" />
          </button>
        )}
      </div>
    </header>
  );
}
