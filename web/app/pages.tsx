// The page for each route.
import type { TextPair } from '@marn/contract';
import { ChatView, ChatsPage } from '../chat';
import { HomePage } from '../home';
import { PlaceholderPage } from './placeholder-page';
import type { PageName, Route } from '../core/router';

const TITLES: Partial<Record<PageName, TextPair>> = {
  calls: { de: 'Anrufe', en: 'Calls' },
  routines: { de: 'Routinen', en: 'Routines' },
  computers: { de: 'Rechner', en: 'Computers' },
  integrations: { de: 'Integrationen', en: 'Integrations' },
  vault: { de: 'Tresor', en: 'Vault' },
  bots: { de: 'Marn', en: 'Marn' },
  'new-bot': { de: 'Neuer Bot', en: 'New bot' },
  bot: { de: 'Bot', en: 'Bot' },
  team: { de: 'Team', en: 'Team' },
  settings: { de: 'Einstellungen', en: 'Settings' },
  more: { de: 'Mehr', en: 'More' },
};

export function Page({ route }: { route: Route }) {
  if (route.page === 'chat' && route.id) return <ChatView key={route.id} chatId={route.id} />;
  if (route.page === 'chats') return <ChatsPage />;
  const title = TITLES[route.page];
  return title ? <PlaceholderPage title={title} /> : <HomePage />;
}
