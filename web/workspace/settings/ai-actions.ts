// The AI settings' actions: keys of the workspace and the month's spend.
import type { ProviderKey, SpendReport } from '@marn/contract';
import { required } from '../../core/api';
import { deleteKey, getSpend, putKey } from '../../core/endpoints';
import { keepSpend } from '../../core/reloads';
import { isAdmin } from '../../core/selectors';
import { getState, update } from '../../core/store';

/** Saves and checks a key; failures go to the caller, which shows the key error texts. */
export async function saveKey(provider: string, key: string, baseUrl?: string): Promise<ProviderKey> {
  const saved = required(await putKey(provider, key, baseUrl));
  update((s) => ({ keys: [...s.keys.filter((k) => k.provider !== provider), saved] }));
  return saved;
}

/** Removes a key; failures go to the caller. */
export async function removeKey(provider: string): Promise<void> {
  await deleteKey(provider);
  update((s) => ({ keys: s.keys.filter((k) => k.provider !== provider) }));
}

/** The month's report for owners and admins, which also refreshes the spend summary; nothing otherwise or on failure. */
export async function loadSpend(): Promise<SpendReport | undefined> {
  if (!isAdmin(getState())) return undefined;
  try {
    const report = required(await getSpend());
    keepSpend(report);
    return report;
  } catch {
    return undefined;
  }
}
