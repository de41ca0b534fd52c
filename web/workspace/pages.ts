// Every workspace page, gathered so that the bundler makes one file of them.
export { IntegrationsPage } from './integrations/integrations-page';
export { MorePage } from './more/more-page';
export { RoutinesPage } from './routines/routines-page';
export { SettingsPage } from './settings/settings-page';
export { TeamPage } from './team/team-page';
export { VaultPage } from './vault/vault-page';
