// The workspace's pages, each loaded the first time it is opened.
export const loadTeamPage = () => import('./team/team-page').then((m) => m.TeamPage);
export const loadSettingsPage = () => import('./settings/settings-page').then((m) => m.SettingsPage);
export const loadMorePage = () => import('./more/more-page').then((m) => m.MorePage);
export const loadRoutinesPage = () => import('./routines/routines-page').then((m) => m.RoutinesPage);
export const loadVaultPage = () => import('./vault/vault-page').then((m) => m.VaultPage);
export const loadIntegrationsPage = () => import('./integrations/integrations-page').then((m) => m.IntegrationsPage);
export { runRoutine, toggleRoutine } from './routines/routine-actions';
export { scheduleText } from './routines/routine-texts';
