// The members pane: for a group the buttons to edit or delete it, then the bots and the people.
import type { Person } from '@marn/contract';
import { useState } from 'preact/hooks';
import { roleLabel } from '../../core/format';
import { useTranslate } from '../../core/i18n';
import { navigate } from '../../core/router';
import { isAdmin } from '../../core/selectors';
import { useStore } from '../../core/store';
import type { Bot, Chat } from '../../core/types';
import { BotAvatar, statusColor } from '../../ui/avatar/avatar';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { Link } from '../../ui/link';
import { deleteGroup } from '../actions';
import { GroupDialog } from '../dialogs';
import { roleAndStatus } from '../members';
import { mayDeleteGroup } from './panes';

function GroupButtons({ chat }: { chat: Chat }) {
  const { t } = useTranslate();
  const mayDelete = useStore((s) => mayDeleteGroup(chat, s.people, s.me, isAdmin(s)));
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

function BotRow({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  return (
    <li>
      <Link href={`/bots/${bot.id}`} class="details-row details-row-link">
        <BotAvatar bot={bot} size={32} />
        <span class="details-row-text">
          <strong>{bot.name}</strong>
          <small style={{ color: statusColor(bot.status) }}>{t(roleAndStatus(bot))}</small>
        </span>
      </Link>
    </li>
  );
}

function PersonRow({ person, me }: { person: Person; me: boolean }) {
  const { t } = useTranslate();
  return (
    <li class="details-row">
      <span class="details-initials" aria-hidden="true">
        {person.initials}
      </span>
      <span class="details-row-text">
        <strong>
          {person.name}
          {me && t({ de: ' (du)', en: ' (you)' })}
        </strong>
        <small>{person.email}</small>
      </span>
      <span class="details-tag">{t(roleLabel(person.role))}</span>
    </li>
  );
}

export function PeoplePane({ chat, bots, people }: { chat: Chat; bots: Bot[]; people: Person[] }) {
  const { t } = useTranslate();
  const me = useStore((s) => s.me);
  const group = chat.kind === 'group';
  return (
    <div class="details-panel">
      {group && <GroupButtons chat={chat} />}
      <section class="details-section">
        <h3>Bots</h3>
        {bots.length > 0 ? (
          <ul class="details-rows">
            {bots.map((bot) => (
              <BotRow key={bot.id} bot={bot} />
            ))}
          </ul>
        ) : (
          <p class="details-empty">{t({ de: 'Noch kein Bot in dieser Gruppe.', en: 'No bot in this group yet.' })}</p>
        )}
      </section>
      <section class="details-section">
        <h3>{t(group ? { de: 'Alle im Workspace', en: 'Everyone in the workspace' } : { de: 'Menschen', en: 'People' })}</h3>
        <ul class="details-rows">
          {people.map((person) => (
            <PersonRow key={person.id} person={person} me={person.id === me} />
          ))}
        </ul>
        {group && (
          <p class="details-empty">
            {t({
              de: 'Gruppen sieht jeder im Workspace. Neue Menschen holst du unter Team dazu.',
              en: 'Everyone in the workspace sees groups. Bring in new people under Team.',
            })}
          </p>
        )}
      </section>
    </div>
  );
}
