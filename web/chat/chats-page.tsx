// All chats, newest first, with their latest message and unread count.
import { useState } from 'preact/hooks';
import { firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import { Count } from '../ui/count';
import { Link } from '../ui/link';
import { navigate } from '../core/router';
import { senderName } from '../core/selectors';
import { useFields, useStore } from '../core/store';
import type { Chat } from '../core/types';
import { ChatAvatar } from './chat-avatar';
import { chatsByLatest, previewOf } from './chat-list';
import { GroupDialog } from './dialogs';
import { hasLiveBot } from './members';
import './chats-page.css';

function ChatRow({ chat }: { chat: Chat }) {
  const { t } = useTranslate();
  const last = useStore((s) => s.messages.get(chat.id)?.at(-1));
  const live = useStore((s) => hasLiveBot(s, chat));
  const authors = useFields('bots', 'people');
  const sender = last && chat.kind === 'group' ? firstName(senderName(authors, last.author)) : '';
  const unread = chat.unread > 0;
  return (
    <li>
      <Link href={`/chat/${chat.id}`} class={unread ? 'chat-row unread' : 'chat-row'}>
        <ChatAvatar chat={chat} size={44} showOnline />
        <span class="chat-row-text">
          <span class="chat-row-line">
            <span class="chat-row-title">{t(chat.title)}</span>
            {live && <span class="live-dot" aria-hidden="true" />}
            <time>{last?.at}</time>
          </span>
          <span class="chat-row-line">
            <span class="chat-row-preview">
              {sender && `${sender}: `}
              {last && t(previewOf(last))}
            </span>
            <Count n={chat.unread} tone="muted" />
          </span>
        </span>
      </Link>
    </li>
  );
}

export function ChatsPage() {
  const { t } = useTranslate();
  const chats = useStore((s) => s.chats);
  const messages = useStore((s) => s.messages);
  const [creating, setCreating] = useState(false);
  return (
    <div class="page-content chats-page">
      <h1 class="page-title">Chats</h1>
      {chats.length ? (
        <>
          <ul class="chat-rows">
            {chatsByLatest(chats, messages).map((chat) => (
              <ChatRow key={chat.id} chat={chat} />
            ))}
          </ul>
          <div class="chats-buttons">
            <button type="button" class="button" onClick={() => setCreating(true)}>
              {t({ de: 'Neue Gruppe', en: 'New group' })}
            </button>
            <Link href="/bots/new" class="button">
              {t({ de: 'Neuer Bot', en: 'New bot' })}
            </Link>
          </div>
        </>
      ) : (
        <div class="empty-state">
          <h2>{t({ de: 'Noch keine Chats', en: 'No chats yet' })}</h2>
          <p>{t({ de: 'Jeder Bot bekommt einen eigenen Chat. Leg den ersten an.', en: 'Every bot gets its own chat. Create the first one.' })}</p>
          <Link href="/bots/new" class="button primary">
            {t({ de: 'Ersten Bot anlegen', en: 'Create a first bot' })}
          </Link>
        </div>
      )}
      {creating && <GroupDialog onClose={() => setCreating(false)} onCreated={(id) => navigate(`/chat/${id}`)} />}
    </div>
  );
}
