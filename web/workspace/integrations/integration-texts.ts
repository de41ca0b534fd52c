// The integrations' words and rules that do not depend on a view.
import type { IntegrationAccess, IntegrationAction, PermissionPreset, TextPair } from '@marn/contract';
import { agoText } from '../../core/format';

export const ACCESS_GROUPS: { access: IntegrationAccess; title: TextPair; hint: TextPair }[] = [
  { access: 'read', title: { de: 'Lesen', en: 'Read' }, hint: { de: 'Bots nutzen das, wenn du sie fragst.', en: 'Bots use these when you ask.' } },
  { access: 'write', title: { de: 'Ändern', en: 'Change' }, hint: { de: 'Bots fragen dich vorher im Chat.', en: 'Bots ask you in the chat first.' } },
  { access: 'delete', title: { de: 'Löschen', en: 'Delete' }, hint: { de: 'Bots fragen dich vorher im Chat.', en: 'Bots ask you in the chat first.' } },
  { access: 'admin', title: { de: 'Verwalten', en: 'Manage' }, hint: { de: 'Bots fragen dich vorher im Chat.', en: 'Bots ask you in the chat first.' } },
];

export const LEVELS: { preset: PermissionPreset; label: TextPair }[] = [
  { preset: 'read', label: { de: 'Nur lesen', en: 'Read only' } },
  { preset: 'read_write', label: { de: 'Lesen und ändern', en: 'Read and change' } },
  { preset: 'full', label: { de: 'Alles', en: 'Everything' } },
];

/** The action search shows above this many actions. */
export const SEARCH_ABOVE = 10;

/** Actions whose title, name and description contain the trimmed query, without regard to case. */
export function matchingActions(actions: IntegrationAction[], query: string): IntegrationAction[] {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return actions;
  return actions.filter((a) => `${a.title} ${a.name} ${a.description}`.toLowerCase().includes(wanted));
}

/** "{n} erlaubt" when all are permitted, else "{permitted} von {n} erlaubt". */
export function groupCount(actions: IntegrationAction[]): TextPair {
  const permitted = actions.filter((a) => a.permitted).length;
  const n = actions.length;
  return permitted === n ? { de: `${n} erlaubt`, en: `${n} allowed` } : { de: `${permitted} von ${n} erlaubt`, en: `${permitted} of ${n} allowed` };
}

/** "zuletzt genutzt vor 2 Stunden" or "noch nicht genutzt". */
export function lastUsedText(stamp: string | undefined, now = Date.now()): TextPair {
  if (!stamp) return { de: 'noch nicht genutzt', en: 'not used yet' };
  return { de: `zuletzt genutzt ${agoText(stamp, 'de', now)}`, en: `last used ${agoText(stamp, 'en', now)}` };
}
