// Removing a follow-up, from the bot's page and from the chat's details: gone at once, put back on failure.
import type { Followup } from '@marn/contract';
import { deleteFollowup } from './endpoints';
import { update } from './store';
import { errorText, showToast } from './toast';

function setFollowups(botId: string, change: (list: Followup[]) => Followup[]): void {
  update((s) => ({ followups: { ...s.followups, [botId]: change(s.followups[botId] ?? []) } }));
}

export async function removeFollowup(botId: string, followup: Followup): Promise<void> {
  let before: Followup[] = [];
  setFollowups(botId, (list) => {
    before = list;
    return list.filter((f) => f.id !== followup.id);
  });
  try {
    await deleteFollowup(followup.id);
    showToast({ de: 'Wiedervorlage gestrichen.', en: 'Follow-up removed.' });
  } catch (error) {
    setFollowups(botId, () => before);
    showToast(errorText(error, { de: 'Nicht gestrichen.', en: 'Not removed.' }));
  }
}
