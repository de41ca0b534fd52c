import { IANAZone } from 'luxon';
import { randomInt } from 'node:crypto';
import { ById, ChangeRole, CreateInvite, JoinWorkspace, UpdateMe, UpdateWorkspace } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { isAdmin, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { randomId, sha256 } from '../crypto.ts';
import { isKnownModel } from '../data/models.ts';
import { roleIn, workspaceRecord, type Role } from '../data/people.ts';
import { releaseNumbersOf } from '../data/phones.ts';
import { addMember, deleteInvite, insertInvite, openInviteByHash, removeMember, setBotsUseHub, setRole, updateWorkspace, useInvite } from '../data/team.ts';
import { announceBot } from '../domain/bots.ts';
import { rescheduleWorkspace } from '../domain/routines.ts';
import { ApiFailure, forbidden, invalidInput, notFound } from '../http/errors.ts';
import type { BrowserHub } from '../runner/browser.ts';

export const INVITE_TTL_MS = 7 * 24 * 3600_000;
/**
 * Failed joins allowed within the window, counted per person, per workspace the guessers act
 * from and per client address, so that new accounts or many members do not buy more guesses.
 */
const JOIN_ATTEMPTS = { person: 10, workspace: 20, address: 40 };
const JOIN_WINDOW_MS = 10 * 60_000;
/** Letters and digits that cannot be mistaken for one another when read aloud or typed. */
const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

/** `MARN-XXXX-XXXX-XXXX`: 60 random bits. */
export function newInviteCode(): string {
  const group = () => Array.from({ length: 4 }, () => CODE_ALPHABET[randomInt(CODE_ALPHABET.length)]).join('');
  return `MARN-${group()}-${group()}-${group()}`;
}

/** A code as a person typed it, in the spelling it was made in: upper case, groups of four joined by dashes, whatever stood between them. */
function typedInviteCode(typed: string): string {
  const plain = typed.toUpperCase().replace(/[^A-Z0-9]/g, '');
  return (plain.match(/.{1,4}/g) ?? []).join('-');
}

/** What the list shows of a code: its first group only. */
const inviteHint = (code: string) => `${code.slice(0, 9)}-····-····`;

/**
 * Whether `actor` may change the role of, or remove, `target`: never themselves nor the
 * owner; the owner anyone else; an admin only members.
 */
export function mayManage(actor: { id: string; role: Role }, target: { id: string; role: Role }): boolean {
  if (actor.id === target.id || target.role === 'owner') return false;
  if (actor.role === 'owner') return true;
  return actor.role === 'admin' && target.role === 'member';
}

function requireAdmin(member: Member): void {
  if (!isAdmin(member)) throw forbidden('Only owners and admins can do that.');
}

export function teamRoutes(app: App, cloud: Cloud, browsers: BrowserHub): void {
  const { db, clock } = cloud;
  const failedJoins = new Map<string, number[]>();

  const targetOf = (member: Member, personId: string) => {
    const role = roleIn(db, member.workspaceId, personId);
    if (!role) throw notFound('member');
    return { id: personId, role };
  };

  app.post('/api/invites', { schema: { body: CreateInvite.body, response: { 200: CreateInvite.answer } } }, async (request) => {
    const member = memberOf(request);
    requireAdmin(member);
    const code = newInviteCode();
    const now = clock.now();
    insertInvite(db, {
      id: randomId('i_'),
      workspace_id: member.workspaceId,
      codeHash: sha256(code),
      hint: inviteHint(code),
      role: request.body.role,
      invited_by: member.person.id,
      expires_at: now + INVITE_TTL_MS,
      createdAt: now,
    });
    return { code };
  });

  app.delete('/api/invites/:id', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    requireAdmin(member);
    if (!deleteInvite(db, member.workspaceId, request.params.id)) throw notFound('invite');
    return reply.code(204).send();
  });

  app.post('/api/invites/join', { schema: { body: JoinWorkspace.body, response: { 200: JoinWorkspace.answer } } }, async (request) => {
    const { person, workspaceId } = memberOf(request);
    const now = clock.now();
    const buckets: [string, number][] = [
      [`person:${person.id}`, JOIN_ATTEMPTS.person],
      [`workspace:${workspaceId}`, JOIN_ATTEMPTS.workspace],
      [`address:${request.ip}`, JOIN_ATTEMPTS.address],
    ];
    const recent = buckets.map(([bucket]) => (failedJoins.get(bucket) ?? []).filter((at) => at > now - JOIN_WINDOW_MS));
    if (buckets.some(([, limit], i) => recent[i].length >= limit)) throw new ApiFailure(429, 'too_many_requests', 'Too many attempts. Wait a few minutes.');
    const invite = openInviteByHash(db, sha256(typedInviteCode(request.body.code)), now);
    if (!invite) {
      for (const [i, [bucket]] of buckets.entries()) failedJoins.set(bucket, [...recent[i], now]);
      throw new ApiFailure(400, 'invalid_code', 'This code is invalid, expired or already used.');
    }
    if (roleIn(db, invite.workspace_id, person.id)) throw new ApiFailure(409, 'already_member', 'You are already in this workspace.');
    const joined = db.transaction(() => {
      if (!useInvite(db, invite.id, now)) return false;
      addMember(db, invite.workspace_id, person.id, invite.role, now);
      return true;
    })();
    if (!joined) throw new ApiFailure(400, 'invalid_code', 'This code is invalid, expired or already used.');
    cloud.publish(invite.workspace_id, { type: 'refresh' });
    return { workspace: workspaceRecord(db, invite.workspace_id) };
  });

  app.patch('/api/members/:id', { schema: { params: ById, body: ChangeRole.body } }, async (request, reply) => {
    const member = memberOf(request);
    const target = targetOf(member, request.params.id);
    if (!mayManage({ id: member.person.id, role: member.role }, target)) throw forbidden("You may not change this person's role.");
    setRole(db, member.workspaceId, target.id, request.body.role);
    browsers.recheckHolds(member.workspaceId);
    // A page that lost rights starts again from a fresh bootstrap, as its new role sees it.
    if (target.role !== 'member' && request.body.role === 'member') cloud.events.end({ workspaceId: member.workspaceId, personId: target.id });
    cloud.publish(member.workspaceId, { type: 'refresh' });
    return reply.code(204).send();
  });

  app.delete('/api/members/:id', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    const target = targetOf(member, request.params.id);
    const leaving = target.id === member.person.id;
    if (leaving && target.role === 'owner') throw forbidden('The owner cannot leave the workspace.');
    if (!leaving && !mayManage({ id: member.person.id, role: member.role }, target)) throw forbidden('You may not remove this person.');
    // Their numbers go with them: a bot no longer calls or answers through a departed person's account.
    const botIds = db.transaction(() => {
      removeMember(db, member.workspaceId, target.id);
      return releaseNumbersOf(db, member.workspaceId, target.id);
    })();
    // Their pages hear nothing more of the workspace.
    cloud.events.end({ workspaceId: member.workspaceId, personId: target.id });
    for (const botId of botIds) announceBot(cloud, member.workspaceId, botId);
    browsers.recheckHolds(member.workspaceId);
    cloud.publish(member.workspaceId, { type: 'refresh' });
    return reply.code(204).send();
  });

  app.patch('/api/workspace', { schema: { body: UpdateWorkspace.body } }, async (request, reply) => {
    const member = memberOf(request);
    requireAdmin(member);
    const { timeZone } = request.body;
    if (timeZone !== undefined && !IANAZone.isValidZone(timeZone)) throw invalidInput('timeZone', 'timeZone is not a known time zone.');
    const { wakeModel } = request.body;
    if (wakeModel && !isKnownModel(db, member.workspaceId, wakeModel)) throw invalidInput('wakeModel', 'No such model in this workspace.');
    const changes = { ...request.body, ...(request.body.name === undefined ? {} : { name: request.body.name.trim() }) };
    updateWorkspace(db, member.workspaceId, changes);
    if (timeZone !== undefined) rescheduleWorkspace(cloud, member.workspaceId);
    if ('aiLimitEur' in changes) cloud.publish(member.workspaceId, { type: 'spend.changed' });
    if (changes.name !== undefined || timeZone !== undefined || changes.wakeModel !== undefined) cloud.publish(member.workspaceId, { type: 'refresh' });
    return reply.code(204).send();
  });

  app.patch('/api/me', { schema: { body: UpdateMe.body } }, async (request, reply) => {
    const { person } = memberOf(request);
    if (request.body.botsUseHub !== undefined) setBotsUseHub(db, person.id, request.body.botsUseHub);
    return reply.code(204).send();
  });
}
