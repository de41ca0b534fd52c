// The workspace's actions: invites, roles and members, the workspace's settings and the
// person's own. Each changes the store where the result is obvious, calls the cloud, and
// on failure puts the earlier values back and explains with a toast.
import type { Body, Person, TextPair, UpdateWorkspace } from '@marn/contract';
import { required } from '../core/api';
import { deleteInvite, deleteMember, patchMe, patchMember, patchWorkspace, postInvite } from '../core/endpoints';
import { bootstrap, resetStore } from '../core/session';
import { local, WORKSPACE_KEY } from '../core/storage';
import { getState, update } from '../core/store';
import { errorText, showToast } from '../core/toast';

const NOT_SAVED: TextPair = { de: 'Nicht gespeichert.', en: 'Not saved.' };

/** Creates an invite code; failures go to the caller. The new invite shows up with the next load. */
export async function createInvite(role: 'admin' | 'member'): Promise<string> {
  const { code } = required(await postInvite(role));
  void bootstrap();
  return code;
}

export async function revokeInvite(inviteId: string): Promise<void> {
  update((s) => ({ invites: s.invites.filter((i) => i.id !== inviteId) }));
  try {
    await deleteInvite(inviteId);
  } catch (failure) {
    void bootstrap();
    showToast(errorText(failure, { de: 'Die Einladung wurde nicht zurückgezogen.', en: 'The invite was not revoked.' }));
  }
}

export async function changeRole(person: Person, role: 'admin' | 'member'): Promise<void> {
  const before = getState().people;
  update((s) => ({ people: s.people.map((p) => (p.id === person.id ? { ...p, role } : p)) }));
  try {
    await patchMember(person.id, role);
  } catch (failure) {
    update(() => ({ people: before }));
    showToast(errorText(failure, { de: 'Die Rolle wurde nicht geändert.', en: 'The role was not changed.' }));
  }
}

/** Removes another person, or, for the signed-in person, leaves the workspace. */
export async function removeMember(person: Person): Promise<void> {
  try {
    await deleteMember(person.id);
  } catch (failure) {
    showToast(errorText(failure, { de: 'Das hat nicht geklappt.', en: 'That did not work.' }));
    return;
  }
  if (person.id === getState().me) {
    local.remove(WORKSPACE_KEY);
    resetStore('loading');
    await bootstrap();
    showToast({ de: 'Du hast den Workspace verlassen.', en: 'You left the workspace.' });
    return;
  }
  update((s) => ({ people: s.people.filter((p) => p.id !== person.id) }));
  showToast({ de: 'Mitglied entfernt.', en: 'Member removed.' });
}

export type WorkspaceFields = Body<typeof UpdateWorkspace>;

/** Changes workspace settings; answers whether they were saved. */
export async function updateWorkspace(fields: WorkspaceFields): Promise<boolean> {
  try {
    await patchWorkspace(fields);
  } catch (failure) {
    showToast(errorText(failure, NOT_SAVED));
    return false;
  }
  // The AI amounts are not part of the workspace record; the block size lives with the credit.
  const { aiBlockEur } = fields;
  const kept = { ...fields };
  delete kept.aiBlockEur;
  delete kept.aiLimitEur;
  update((s) => {
    const credit = s.ulvarionAi?.credit;
    return {
      ...(s.workspace && { workspace: { ...s.workspace, ...kept } }),
      ...(kept.name !== undefined && { workspaces: s.workspaces.map((w) => (w.id === s.workspace?.id ? { ...w, name: kept.name! } : w)) }),
      ...(aiBlockEur && s.ulvarionAi && credit && { ulvarionAi: { ...s.ulvarionAi, credit: { ...credit, blockEur: aiBlockEur } } }),
    };
  });
  return true;
}

/** Lets bots look into the person's Ulvarion account, or stops that. */
export async function allowBots(on: boolean): Promise<void> {
  const before = getState().botsUseHub;
  update(() => ({ botsUseHub: on }));
  try {
    await patchMe({ botsUseHub: on });
  } catch (failure) {
    update(() => ({ botsUseHub: before }));
    showToast(errorText(failure, NOT_SAVED));
    return;
  }
  showToast(
    on
      ? {
          de: 'Bots können jetzt in deinem Ulvarion-Konto nachsehen. Änderungen gibst du jedes Mal frei.',
          en: 'Bots can now look into your Ulvarion account. You approve every change.',
        }
      : { de: 'Bots nutzen dein Ulvarion-Konto nicht mehr.', en: 'Bots no longer use your Ulvarion account.' },
  );
}
