// Lists reloaded whole when the cloud says they changed. A failed reload is ignored:
// the next change or reconnection brings the list again.
import { getFollowups, getMemories, getSpend, getUlvarionAi, getVault } from './endpoints';
import { sortedVault } from './records';
import { isAdmin } from './selectors';
import { getState, update } from './store';

async function quietly(load: () => Promise<void>): Promise<void> {
  try {
    await load();
  } catch {
    // Ignored on purpose, see above.
  }
}

export const reloadVault = () =>
  quietly(async () => {
    const answer = await getVault();
    update(() => ({ vault: sortedVault(answer?.entries ?? []) }));
  });

/** Only owners and admins see the spend. */
export const reloadSpend = () =>
  quietly(async () => {
    if (!isAdmin(getState())) return;
    const answer = await getSpend();
    if (!answer) return;
    const { eur, limitEur } = answer;
    update(() => ({ spend: { ok: limitEur == null || eur < limitEur, eur, limitEur } }));
  });

export const reloadUlvarionAi = () =>
  quietly(async () => {
    const answer = await getUlvarionAi();
    update(() => ({ ulvarionAi: answer }));
  });

export const reloadMemories = (botId: string) =>
  quietly(async () => {
    const answer = await getMemories(botId);
    update((s) => ({ memories: { ...s.memories, [botId]: answer?.memories ?? [] } }));
  });

export const reloadFollowups = (botId: string) =>
  quietly(async () => {
    const answer = await getFollowups(botId);
    update((s) => ({ followups: { ...s.followups, [botId]: answer?.followups ?? [] } }));
  });
