// The vault's actions: create, change and delete entries; the list stays sorted by name.
import type { Body, CreateVaultEntry, EditVaultEntry, TextPair, VaultEntry } from '@marn/contract';
import { ApiError, required } from '../../core/api';
import { deleteVaultEntry, patchVaultEntry, postVaultEntry } from '../../core/endpoints';
import { sortedVault } from '../../core/records';
import { getState, update } from '../../core/store';
import { showToast } from '../../core/toast';
import { limitText } from './vault-texts';

function putEntry(entry: VaultEntry): void {
  update((s) => ({ vault: sortedVault([...s.vault.filter((e) => e.id !== entry.id), entry]) }));
}

export type NewEntry = Body<typeof CreateVaultEntry>;

/** Answers true, a name code the dialog shows itself, or false after a toast. */
export async function createEntry(entry: NewEntry): Promise<true | 'name_taken' | 'invalid_name' | 'reserved_name' | false> {
  try {
    const saved = required(await postVaultEntry(entry)).entry;
    putEntry(saved);
    showToast({ de: `${saved.name} liegt im Tresor.`, en: `${saved.name} is in the vault.` });
    return true;
  } catch (failure) {
    const code = failure instanceof ApiError ? failure.code : '';
    if (code === 'name_taken' || code === 'invalid_name' || code === 'reserved_name') return code;
    showToast(limitText(failure, { de: 'Der Eintrag wurde nicht gespeichert.', en: 'The entry was not saved.' }));
    return false;
  }
}

export async function updateEntry(id: string, changes: Body<typeof EditVaultEntry>): Promise<boolean> {
  try {
    putEntry(required(await patchVaultEntry(id, changes)).entry);
    return true;
  } catch (failure) {
    showToast(limitText(failure, { de: 'Die Änderung wurde nicht gespeichert.', en: 'The change was not saved.' }));
    return false;
  }
}

export async function deleteEntry(id: string): Promise<void> {
  const before = getState().vault;
  const name = before.find((e) => e.id === id)?.name;
  update((s) => ({ vault: s.vault.filter((e) => e.id !== id) }));
  try {
    await deleteVaultEntry(id);
    const what: TextPair = name ? { de: name, en: name } : { de: 'Der Eintrag', en: 'The entry' };
    showToast({ de: `${what.de} ist gelöscht.`, en: `${what.en} is deleted.` });
  } catch (failure) {
    update(() => ({ vault: before }));
    showToast(limitText(failure, { de: 'Der Eintrag wurde nicht gelöscht.', en: 'The entry was not deleted.' }));
  }
}
