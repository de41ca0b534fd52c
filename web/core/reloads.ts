// Lists reloaded whole when the cloud says they changed. A failed reload is ignored:
// the next change or reconnection brings the list again.
import type { Spend, SpendReport } from '@marn/contract';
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

/** The month's report as the spend summary the banners read. */
export function keepSpend({ eur, limitEur }: SpendReport): void {
  const spend: Spend = { ok: limitEur == null || eur < limitEur, eur, ...(limitEur == null ? {} : { limitEur }) };
  update(() => ({ spend }));
}

/** Only owners and admins see the spend. */
export const reloadSpend = () =>
  quietly(async () => {
    if (!isAdmin(getState())) return;
    const answer = await getSpend();
    if (answer) keepSpend(answer);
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
