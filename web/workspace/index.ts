// The workspace's pages, fetched together the first time one of them is opened: one file costs
// less than a file for each page and for each piece some of them share.
const pages = () => import('./pages');
export const loadTeamPage = async () => (await pages()).TeamPage;
export const loadSettingsPage = async () => (await pages()).SettingsPage;
export const loadMorePage = async () => (await pages()).MorePage;
export const loadRoutinesPage = async () => (await pages()).RoutinesPage;
export const loadVaultPage = async () => (await pages()).VaultPage;
export const loadIntegrationsPage = async () => (await pages()).IntegrationsPage;
export { runRoutine, toggleRoutine } from './routines/routine-actions';
export { scheduleText } from './routines/routine-texts';
