import { ById, CreateVaultEntry, EditVaultEntry, ListVault, VAULT_LIMIT, vaultNameProblem } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { isAdmin, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { randomId } from '../crypto.ts';
import { getBot } from '../data/bots.ts';
import { deleteEntry, entriesOfWorkspace, entryCount, entryNameTaken, getEntry, insertEntry, saveEntry, sealerOf, type VaultEntry } from '../data/vault.ts';
import { ApiFailure, forbidden, invalidInput, notFound } from '../http/errors.ts';

/** An entry the person may change: theirs, or any for an owner or admin. */
function ownEntry(cloud: Cloud, member: Member, entryId: string): VaultEntry {
  const entry = getEntry(cloud.db, member.workspaceId, entryId);
  if (!entry) throw notFound('entry');
  if (entry.createdBy !== member.person.id && !isAdmin(member)) throw forbidden("Only the entry's owner or an admin can change it.");
  return entry;
}

function checkBots(cloud: Cloud, member: Member, botIds: string[]): string[] {
  for (const botId of botIds) if (!getBot(cloud.db, member.workspaceId, botId)) throw invalidInput('botIds', `There is no bot ${botId} in this workspace.`);
  return botIds;
}

export function vaultRoutes(app: App, cloud: Cloud): void {
  const { db } = cloud;
  const changed = (member: Member) => cloud.publish(member.workspaceId, { type: 'vault.changed' });

  app.get('/api/vault', { schema: { response: { 200: ListVault.answer } } }, async (request) => ({
    entries: entriesOfWorkspace(db, memberOf(request).workspaceId),
  }));

  app.post('/api/vault', { schema: { body: CreateVaultEntry.body, response: { 200: CreateVaultEntry.answer } } }, async (request) => {
    const member = memberOf(request);
    const { name, value, note, ask, botIds } = request.body;
    const problem = vaultNameProblem(name);
    if (problem)
      throw new ApiFailure(400, problem, problem === 'invalid_name' ? 'The name breaks the name rule.' : 'The computer needs this name itself.', 'name');
    if (entryNameTaken(db, member.workspaceId, name)) throw new ApiFailure(409, 'name_taken', 'This name is already in the vault.', 'name');
    if (entryCount(db, member.workspaceId) >= VAULT_LIMIT) throw new ApiFailure(409, 'limit_reached', `A workspace has at most ${VAULT_LIMIT} vault entries.`);
    const entry: VaultEntry = { id: randomId('v_'), name, note: note.trim(), ask, botIds: checkBots(cloud, member, botIds), createdBy: member.person.id };
    insertEntry(db, member.workspaceId, entry, sealerOf(db).seal(value), cloud.clock.now());
    changed(member);
    return { entry };
  });

  app.patch('/api/vault/:id', { schema: { params: ById, body: EditVaultEntry.body, response: { 200: EditVaultEntry.answer } } }, async (request) => {
    const member = memberOf(request);
    const entry = ownEntry(cloud, member, request.params.id);
    const { note, ask, botIds, value } = request.body;
    const next: VaultEntry = {
      ...entry,
      ...(note === undefined ? {} : { note: note.trim() }),
      ...(ask === undefined ? {} : { ask }),
      ...(botIds === undefined ? {} : { botIds: checkBots(cloud, member, botIds) }),
    };
    saveEntry(db, next, value === undefined ? undefined : sealerOf(db).seal(value));
    changed(member);
    return { entry: next };
  });

  app.delete('/api/vault/:id', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    const entry = ownEntry(cloud, member, request.params.id);
    deleteEntry(db, entry.id);
    changed(member);
    return reply.code(204).send();
  });
}
