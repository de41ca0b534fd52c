import type { Member } from '../auth/member.ts';
import { isAdmin } from '../auth/member.ts';
import { workspaceRecord } from '../data/people.ts';
import { routineRecord, routinesOfWorkspace } from '../data/routines.ts';
import { botsUseHub, openInvites, workspaceSettings } from '../data/team.ts';
import { entriesOfWorkspace } from '../data/vault.ts';
import type { Db } from '../db.ts';
import { spendSummary } from './spend.ts';

/** The parts of the bootstrap record that the workspace's settings, team and tools add. */
export function workspaceBootstrap(db: Db, member: Member, now: number) {
  const { workspaceId, person } = member;
  return {
    workspace: { ...workspaceRecord(db, workspaceId), wakeModel: workspaceSettings(db, workspaceId).wakeModel },
    botsUseHub: botsUseHub(db, person.id),
    // Only owners and admins see open invites.
    invites: isAdmin(member) ? openInvites(db, workspaceId, now) : [],
    routines: routinesOfWorkspace(db, workspaceId).map(routineRecord),
    spend: spendSummary(db, workspaceId, now),
    vault: entriesOfWorkspace(db, workspaceId),
  };
}
