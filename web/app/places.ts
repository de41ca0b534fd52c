// The app's main places, shared by the sidebar's links and the palette's "Go to" entries.
import { Bot, House, KeyRound, Monitor, Phone, Plug, Repeat, Settings, Users } from 'lucide-preact';
import type { TextPair } from '@marn/contract';

export interface Place {
  key: string;
  path: string;
  label: TextPair;
  icon: typeof House;
}

const place = (key: string, path: string, de: string, en: string, icon: typeof House): Place => ({ key, path, label: { de, en }, icon });

export const HOME = place('home', '/', 'Braucht dich', 'Needs you', House);
export const CALLS = place('calls', '/calls', 'Anrufe', 'Calls', Phone);
export const MARN = place('marn', '/bots', 'Marn', 'Marn', Bot);
export const SETTINGS = place('settings', '/settings', 'Einstellungen', 'Settings', Settings);

/** The sidebar's main links, in order. */
export const MAIN_PLACES: Place[] = [
  HOME,
  CALLS,
  MARN,
  place('routines', '/routines', 'Routinen', 'Routines', Repeat),
  place('computers', '/computers', 'Rechner', 'Computers', Monitor),
  place('integrations', '/integrations', 'Integrationen', 'Integrations', Plug),
  place('vault', '/vault', 'Tresor', 'Vault', KeyRound),
  place('team', '/team', 'Team', 'Team', Users),
];
