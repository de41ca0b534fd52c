// What a bot will come back to, loaded each time the overview opens.
import type { Followup, TextPair } from '@marn/contract';
import { useEffect } from 'preact/hooks';
import { X } from 'lucide-preact';
import { dateTime } from '../core/format';
import { removeFollowup } from '../core/followups';
import { useTranslate } from '../core/i18n';
import { reloadFollowups } from '../core/reloads';
import { useStore } from '../core/store';
import type { Bot, Chat } from '../core/types';

/** The chat a follow-up belongs to, as the list names it. */
export function chatWords(chat: Chat | undefined): TextPair | null {
  if (!chat) return null;
  return chat.kind === 'bot' ? { de: 'Direktchat', en: 'Direct chat' } : chat.title;
}

function FollowupRow({ bot, followup }: { bot: Bot; followup: Followup }) {
  const { t, lang } = useTranslate();
  const chat = useStore((s) => s.chats.find((c) => c.id === followup.chatId));
  const words = chatWords(chat);
  return (
    <li class="bot-list-row">
      <span class="memory-text">
        <span>{followup.note}</span>
        <small>
          {dateTime(followup.dueAt, lang)}
          {words && ` · ${t(words)}`}
        </small>
      </span>
      <button
        type="button"
        class="icon-button small"
        aria-label={t({ de: 'Wiedervorlage streichen', en: 'Remove follow-up' })}
        title={t({ de: 'Wiedervorlage streichen', en: 'Remove follow-up' })}
        onClick={() => void removeFollowup(bot.id, followup)}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </li>
  );
}

export function FollowupsSection({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  const followups = useStore((s) => s.followups[bot.id]);
  useEffect(() => {
    void reloadFollowups(bot.id);
  }, [bot.id]);
  return (
    <section class="bot-section">
      <h2>{t({ de: 'Wiedervorlagen', en: 'Follow-ups' })}</h2>
      {!followups ? (
        <p class="bot-empty">{t({ de: 'Wird geladen', en: 'Loading' })}</p>
      ) : followups.length === 0 ? (
        <p class="bot-empty">
          {t({
            de: `Keine offenen. Sagt jemand „melde dich morgen dazu“, setzt sich ${bot.name} selbst eine.`,
            en: `None open. When someone says “get back to me on this tomorrow”, ${bot.name} sets one itself.`,
          })}
        </p>
      ) : (
        <ul class="bot-list">
          {followups.map((f) => (
            <FollowupRow key={f.id} bot={bot} followup={f} />
          ))}
        </ul>
      )}
    </section>
  );
}
