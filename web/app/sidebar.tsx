// The wide layout's navigation: workspace, search, pinned bots, main links, groups,
// direct chats and the account.
import { Plus, Search } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { BotAvatar } from '../ui/avatar/avatar';
import { ChatAvatar, GroupDialog, hasLiveBot, useOpenDirectChat } from '../chat';
import { useTranslate } from '../core/i18n';
import { directChatOf, pendingApprovals, routeToBot } from '../core/selectors';
import { useFields, useStore } from '../core/store';
import type { Chat } from '../core/types';
import { AccountMenu } from './account-menu';
import { BotStatus } from '../ui/bot-status';
import { Count } from '../ui/count';
import { Link } from '../ui/link';
import { MAIN_PLACES } from './places';
import { navigate, useLocation } from '../core/router';
import { WorkspaceMenu } from './workspace-menu';
import './sidebar.css';

/** "⌘K" on Apple systems, else "Ctrl K". */
export function paletteKeyHint(platform = navigator.platform): string {
  return /Mac|iPhone|iPad/.test(platform) ? '⌘K' : 'Ctrl K';
}

function PinnedBots() {
  // A new direct chat changes the route to its bot.
  const s = useFields('bots', 'chats', 'me');
  const pinned = s.bots.filter((b) => b.pinned).slice(0, 4);
  if (!pinned.length) return null;
  return (
    <div class="pinned">
      {pinned.map((bot) => (
        <Link key={bot.id} href={routeToBot(s, bot.id)} class={bot.status === 'live' ? 'pinned-tile live' : 'pinned-tile'}>
          <BotAvatar bot={bot} size={32} rings />
          <span class="pinned-name">{bot.name}</span>
          <BotStatus bot={bot} />
        </Link>
      ))}
    </div>
  );
}

function MainLinks({ path }: { path: string }) {
  const { t } = useTranslate();
  const pending = useStore((s) => pendingApprovals(s).length);
  const liveCalls = useStore((s) => s.calls.filter((c) => c.state === 'live').length);
  return (
    <nav class="side-links" aria-label={t({ de: 'Bereiche', en: 'Sections' })}>
      {MAIN_PLACES.map((place) => {
        const current = place.path === '/' ? path === '/' : path === place.path || path.startsWith(`${place.path}/`);
        const Icon = place.icon;
        return (
          <Link key={place.key} href={place.path} class="side-link" aria-current={current ? 'page' : undefined}>
            <Icon size={18} aria-hidden="true" />
            <span class="side-link-label">{t(place.label)}</span>
            {place.key === 'home' && <Count n={pending} tone="attention" />}
            {place.key === 'calls' && liveCalls > 0 && (
              <span class="side-live">
                <span class="live-dot" aria-hidden="true" />
                {liveCalls}
              </span>
            )}
          </Link>
        );
      })}
    </nav>
  );
}

function ChatLink({ chat, path }: { chat: Chat; path: string }) {
  const { t } = useTranslate();
  const live = useStore((s) => hasLiveBot(s, chat));
  const href = `/chat/${chat.id}`;
  return (
    <Link href={href} class="side-link" aria-current={path === href ? 'page' : undefined}>
      <ChatAvatar chat={chat} size={22} />
      <span class="side-link-label">{t(chat.title)}</span>
      {live && <span class="live-dot" aria-hidden="true" />}
      <Count n={chat.unread} tone="muted" />
    </Link>
  );
}

function Groups({ path }: { path: string }) {
  const { t } = useTranslate();
  const chats = useStore((s) => s.chats);
  const [creating, setCreating] = useState(false);
  const groups = chats.filter((c) => c.kind === 'group');
  return (
    <section class="side-section" aria-labelledby="side-groups">
      <div class="side-heading">
        <h2 id="side-groups">{t({ de: 'Gruppen', en: 'Groups' })}</h2>
        <button type="button" class="icon-button small" aria-label={t({ de: 'Neue Gruppe', en: 'New group' })} onClick={() => setCreating(true)}>
          <Plus size={16} aria-hidden="true" />
        </button>
      </div>
      {groups.map((chat) => (
        <ChatLink key={chat.id} chat={chat} path={path} />
      ))}
      {!groups.length && (
        <button type="button" class="side-empty" onClick={() => setCreating(true)}>
          {t({ de: 'Menschen und Bots in einem Chat', en: 'People and bots in one chat' })}
        </button>
      )}
      {creating && <GroupDialog onClose={() => setCreating(false)} onCreated={(id) => navigate(`/chat/${id}`)} />}
    </section>
  );
}

function Direct({ path }: { path: string }) {
  const { t } = useTranslate();
  const s = useFields('chats', 'bots', 'me');
  const { busy, open } = useOpenDirectChat();
  const direct = s.chats.filter((c) => c.kind !== 'group');
  const withoutChat = s.bots.filter((b) => !directChatOf(s, b.id));
  return (
    <section class="side-section" aria-labelledby="side-direct">
      <div class="side-heading">
        <h2 id="side-direct">{t({ de: 'Direkt', en: 'Direct' })}</h2>
      </div>
      {direct.map((chat) => (
        <ChatLink key={chat.id} chat={chat} path={path} />
      ))}
      {withoutChat.map((bot) => (
        <button key={bot.id} type="button" class="side-link" disabled={busy === bot.id} onClick={() => void open(bot.id)}>
          <BotAvatar bot={bot} size={22} />
          <span class="side-link-label">{bot.name}</span>
        </button>
      ))}
      <Link href="/bots/new" class="side-link muted">
        <Plus size={18} aria-hidden="true" />
        <span class="side-link-label">{t({ de: 'Neuer Bot', en: 'New bot' })}</span>
      </Link>
    </section>
  );
}

export function Sidebar({ onSearch }: { onSearch: () => void }) {
  const { t } = useTranslate();
  const { path } = useLocation();
  return (
    <aside class="sidebar">
      <WorkspaceMenu />
      <button type="button" class="side-search" onClick={onSearch}>
        <Search size={16} aria-hidden="true" />
        <span>{t({ de: 'Suchen oder Befehl', en: 'Search or command' })}</span>
        <kbd>{paletteKeyHint()}</kbd>
      </button>
      <div class="side-scroll">
        <PinnedBots />
        <MainLinks path={path} />
        <Groups path={path} />
        <Direct path={path} />
      </div>
      <AccountMenu />
    </aside>
  );
}
