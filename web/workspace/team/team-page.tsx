// The people of the workspace with their roles, the open invites, and who may do what.
import type { Invite, Person, Role } from '@marn/contract';
import { ChevronDown, KeyRound, Ticket, UserPlus } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { firstName, roleLabel } from '../../core/format';
import { useTranslate } from '../../core/i18n';
import { navigate, useLocation } from '../../core/router';
import { isAdmin } from '../../core/selectors';
import { useStore } from '../../core/store';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { Menu, MenuItem, MenuSeparator } from '../../ui/menu';
import { changeRole, removeMember, revokeInvite } from '../actions';
import { InviteDialog } from './invite-dialog';
import { JoinDialog } from './join-dialog';
import { expiryText, mayManage, ROLE_DESCRIPTIONS, teamSubtitle } from './team-texts';
import '../workspace.css';
import './team.css';

const ROLES: Role[] = ['owner', 'admin', 'member'];

function RoleMenu({ person, onRemove }: { person: Person; onRemove: () => void }) {
  const { t } = useTranslate();
  const label = t({ de: `Rolle von ${person.name} ändern`, en: `Change ${person.name}'s role` });
  const role = t(roleLabel(person.role));
  return (
    <Menu
      label={label}
      // The name holds the role shown on the button too, so speech input finds it by what it reads.
      buttonLabel={`${label}: ${role}`}
      buttonClass="ws-badge"
      align="end"
      button={
        <>
          {role} <ChevronDown size={14} aria-hidden="true" />
        </>
      }
    >
      {(['admin', 'member'] as const).map((role) => (
        <MenuItem key={role} checked={person.role === role} onSelect={() => person.role !== role && void changeRole(person, role)}>
          {t(roleLabel(role))}
        </MenuItem>
      ))}
      <MenuSeparator />
      <MenuItem onSelect={onRemove}>
        <span class="ws-error">{t({ de: 'Aus dem Workspace entfernen', en: 'Remove from workspace' })}</span>
      </MenuItem>
    </Menu>
  );
}

function PersonRow({ person, me, myRole }: { person: Person; me: string; myRole: string }) {
  const { t } = useTranslate();
  const [removing, setRemoving] = useState(false);
  const manageable = mayManage({ id: me, role: myRole }, person);
  return (
    <li class="ws-row">
      <span class="ws-initials" aria-hidden="true">
        {person.initials}
      </span>
      <span class="ws-row-text">
        <strong>
          {person.name}
          {person.id === me && t({ de: ' (du)', en: ' (you)' })}
        </strong>
        <small>{person.email}</small>
      </span>
      {manageable ? <RoleMenu person={person} onRemove={() => setRemoving(true)} /> : <span class="ws-badge">{t(roleLabel(person.role))}</span>}
      {removing && (
        <ConfirmDialog
          title={t({ de: `${person.name} entfernen?`, en: `Remove ${person.name}?` })}
          text={t({
            de: `${person.name} verliert sofort den Zugang zu diesem Workspace, die Direktchats von ${person.name} werden gelöscht. Bots und Gruppen bleiben.`,
            en: `${person.name} loses access to this workspace at once, ${person.name}'s direct chats are deleted. Bots and groups stay.`,
          })}
          confirmLabel={t({ de: 'Entfernen', en: 'Remove' })}
          onConfirm={() => void removeMember(person)}
          onClose={() => setRemoving(false)}
        />
      )}
    </li>
  );
}

function InviteRow({ invite, people }: { invite: Invite; people: Person[] }) {
  const { t } = useTranslate();
  const inviter = people.find((p) => p.id === invite.invitedBy);
  const by = inviter ? firstName(inviter.name) : '?';
  const role = roleLabel(invite.role);
  const expiry = expiryText(invite.expiresAt);
  return (
    <li class="ws-row">
      <span class="ws-icon" aria-hidden="true">
        <KeyRound size={18} />
      </span>
      <span class="ws-row-text">
        <strong class="team-hint">{invite.hint}</strong>
        <small>{t({ de: `${role.de} · von ${by} · ${expiry.de}`, en: `${role.en} · by ${by} · ${expiry.en}` })}</small>
      </span>
      <button type="button" class="button small" onClick={() => void revokeInvite(invite.id)}>
        {t({ de: 'Zurückziehen', en: 'Revoke' })}
      </button>
    </li>
  );
}

export function TeamPage() {
  const { t } = useTranslate();
  const { search } = useLocation();
  const people = useStore((s) => s.people);
  const bots = useStore((s) => s.bots.length);
  const invites = useStore((s) => s.invites);
  const me = useStore((s) => s.me);
  const workspace = useStore((s) => s.workspace);
  const admin = useStore(isAdmin);
  const [leaving, setLeaving] = useState(false);
  const query = new URLSearchParams(search);
  const myRole = workspace?.role ?? 'member';
  const closeDialog = () => navigate('/team', true);
  const mePerson = people.find((p) => p.id === me);

  return (
    <div class="page-content ws-page">
      <header class="ws-head">
        <div class="ws-head-text">
          <h1 class="page-title">Team</h1>
          <p class="ws-subtitle">{t(teamSubtitle(people.length, bots))}</p>
        </div>
        <div class="ws-head-buttons">
          <button type="button" class="button" onClick={() => navigate('/team?join=1')}>
            <Ticket size={16} aria-hidden="true" /> {t({ de: 'Mit Code beitreten', en: 'Join with a code' })}
          </button>
          {admin && (
            <button type="button" class="button primary" onClick={() => navigate('/team?invite=1')}>
              <UserPlus size={16} aria-hidden="true" /> {t({ de: 'Einladen', en: 'Invite' })}
            </button>
          )}
        </div>
      </header>

      <section class="ws-section" aria-labelledby="team-people">
        <h2 id="team-people">{t({ de: 'Menschen', en: 'People' })}</h2>
        <ul class="ws-rows">
          {people.map((person) => (
            <PersonRow key={person.id} person={person} me={me} myRole={myRole} />
          ))}
        </ul>
        {mePerson && myRole !== 'owner' && (
          <p class="ws-note">
            <button type="button" class="button small" onClick={() => setLeaving(true)}>
              {t({ de: 'Workspace verlassen', en: 'Leave workspace' })}
            </button>
          </p>
        )}
      </section>

      {admin && (
        <section class="ws-section" aria-labelledby="team-invites">
          <h2 id="team-invites">{t({ de: 'Offene Einladungen', en: 'Open invites' })}</h2>
          {invites.length ? (
            <ul class="ws-rows">
              {invites.map((invite) => (
                <InviteRow key={invite.id} invite={invite} people={people} />
              ))}
            </ul>
          ) : (
            <p class="ws-note">
              {t({
                de: 'Keine offenen Einladungen. Ein Code gilt sieben Tage und nur einmal.',
                en: 'No open invites. A code is valid for seven days and only once.',
              })}
            </p>
          )}
        </section>
      )}

      <section class="ws-section" aria-labelledby="team-roles">
        <h2 id="team-roles">{t({ de: 'Wer was darf', en: 'Who can do what' })}</h2>
        <dl class="ws-dl">
          {ROLES.map((role) => (
            <div key={role}>
              <dt>{t(roleLabel(role))}</dt>
              <dd>{t(ROLE_DESCRIPTIONS[role])}</dd>
            </div>
          ))}
        </dl>
      </section>

      {leaving && mePerson && (
        <ConfirmDialog
          title={t({ de: `„${workspace?.name ?? ''}“ verlassen?`, en: `Leave "${workspace?.name ?? ''}"?` })}
          text={t({
            de: 'Deine Direktchats in diesem Workspace werden gelöscht. Zurück kommst du nur mit einer neuen Einladung.',
            en: 'Your direct chats in this workspace are deleted. You can only come back with a new invite.',
          })}
          confirmLabel={t({ de: 'Verlassen', en: 'Leave' })}
          onConfirm={() => void removeMember(mePerson)}
          onClose={() => setLeaving(false)}
        />
      )}
      {query.get('invite') === '1' && admin && <InviteDialog onClose={closeDialog} />}
      {query.get('join') === '1' && <JoinDialog onClose={closeDialog} />}
    </div>
  );
}
