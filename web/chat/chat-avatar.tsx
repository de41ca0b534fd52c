// A chat's picture: a group icon for groups, else the first other member's avatar.
import { UsersRound } from 'lucide-preact';
import { BotAvatar, PersonAvatar } from '../ui/avatar/avatar';
import { useStore } from '../core/store';
import type { Chat } from '../core/types';
import { isBot, otherMember } from './members';
import './chat-avatar.css';

export function GroupIcon({ size }: { size: number }) {
  return (
    <span class="group-icon" style={{ width: size, height: size }} aria-hidden="true">
      <UsersRound size={Math.round(size * 0.5)} />
    </span>
  );
}

export function ChatAvatar({ chat, size, showOnline = false }: { chat: Chat; size: number; showOnline?: boolean }) {
  const member = useStore((s) => (chat.kind === 'group' ? undefined : otherMember(s, chat)));
  if (chat.kind === 'group' || !member) return <GroupIcon size={size} />;
  if (isBot(member)) return <BotAvatar bot={member} size={size} />;
  return <PersonAvatar name={member.name} initials={member.initials} online={showOnline && member.online === true} size={size} />;
}
