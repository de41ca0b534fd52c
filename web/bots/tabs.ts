// The tabs of a bot's page, named in the address's fragment.
import type { TextPair } from '@marn/contract';

export const TABS = ['overview', 'profile', 'memory', 'asks', 'computer', 'phone'] as const;
export type Tab = (typeof TABS)[number];

export const TAB_LABELS: Record<Tab, TextPair> = {
  overview: { de: 'Überblick', en: 'Overview' },
  profile: { de: 'Steckbrief', en: 'Profile' },
  memory: { de: 'Gedächtnis', en: 'Memory' },
  asks: { de: 'Freigaben', en: 'Approvals' },
  computer: { de: 'Rechner', en: 'Computer' },
  phone: { de: 'Telefon', en: 'Phone' },
};

/** The tab an address fragment names; anything else is the overview. */
export function tabOf(hash: string): Tab {
  const name = hash.replace(/^#/, '');
  return (TABS as readonly string[]).includes(name) ? (name as Tab) : 'overview';
}

/** The address of a tab: the bare path for the overview. */
export function tabAddress(path: string, tab: Tab): string {
  return tab === 'overview' ? path : `${path}#${tab}`;
}
