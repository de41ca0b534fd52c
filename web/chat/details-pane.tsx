// Beside the chat: its bots, and for a group the buttons to edit or delete it.
import { useState } from 'preact/hooks';
import { BotAvatar } from '../ui/avatar/avatar';
import { deleteGroup } from './actions';
import { useTranslate } from '../core/i18n';
import { isAdmin } from '../core/selectors';
import { BotStatus } from '../ui/bot-status';
import { ConfirmDialog } from '../ui/confirm-dialog';
import { Link } from '../ui/link';
import { navigate } from '../core/router';
import { useStore } from '../core/store';
import type { Bot, Chat } from '../core/types';
import { GroupDialog } from './group-dialog';

/** The person who started a group (its first member who is a person), or an owner or admin, may delete it. */
function useMayDelete(chat: Chat): boolean {
  return useStore((s) => isAdmin(s) || chat.members.find((id) => s.people.some((p) => p.id === id)) === s.me);
}

function GroupButtons({ chat }: { chat: Chat }) {
  const { t } = useTranslate();
  const mayDelete = useMayDelete(chat);
  const [editing, setEditing] = useState(false);
  const [confirming, setConfirming] = useState(false);
  return (
    <div class="details-buttons">
      <button type="button" class="button" onClick={() => setEditing(true)}>
        {t({ de: 'Gruppe bearbeiten', en: 'Edit group' })}
      </button>
      {mayDelete && (
        <button type="button" class="button" onClick={() => setConfirming(true)}>
          {t({ de: 'Löschen', en: 'Delete' })}
        </button>
      )}
      {editing && <GroupDialog chat={chat} onClose={() => setEditing(false)} />}
      {confirming && (
        <ConfirmDialog
          title={t({ de: `„${chat.title.de}“ löschen?`, en: `Delete "${chat.title.en}"?` })}
          text={t({
            de: 'Alle Nachrichten der Gruppe und ihre Routinen werden für alle im Workspace gelöscht. Das lässt sich nicht rückgängig machen.',
            en: 'All messages of the group and its routines are deleted for everyone in the workspace. This cannot be undone.',
          })}
          confirmLabel={t({ de: 'Gruppe löschen', en: 'Delete group' })}
          onConfirm={async () => {
            if (await deleteGroup(chat.id)) navigate('/');
          }}
          onClose={() => setConfirming(false)}
        />
      )}
    </div>
  );
}

export function DetailsPane({ chat, bots }: { chat: Chat; bots: Bot[] }) {
  const { t } = useTranslate();
  return (
    <>
      {chat.kind === 'group' && <GroupButtons chat={chat} />}
      <ul class="details-bots" aria-label="Bots">
        {bots.map((bot) => (
          <li key={bot.id}>
            <Link href={`/bots/${bot.id}`} class="details-bot">
              <BotAvatar bot={bot} size={32} />
              <span class="details-bot-text">
                <strong>{bot.name}</strong>
                <span>
                  {bot.role.de && `${t(bot.role)} · `}
                  <BotStatus bot={bot} />
                </span>
              </span>
            </Link>
          </li>
        ))}
      </ul>
    </>
  );
}
