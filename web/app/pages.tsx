// The page for each route. Home and the list of chats come with the first load; every other page
// is fetched the first time it is opened, so the first render stays the same size as pages are
// added. A chat, the page opened most, is fetched as soon as the frame is here.
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { loadBotPage, loadBotsPage, loadNewBotPage } from '../bots';
import { loadCallsPage } from '../calls';
import { ChatsPage, loadChatView } from '../chat';
import { useTranslate } from '../core/i18n';
import type { PageName, Route } from '../core/router';
import { HomePage } from '../home';
import { loadIntegrationsPage, loadMorePage, loadRoutinesPage, loadSettingsPage, loadTeamPage, loadVaultPage } from '../workspace';

type PageProps = { route: Route };
type PageLoader = () => Promise<ComponentType<PageProps>>;

// Another chat is a new view, so nothing of the last one is kept.
async function loadChatPage(): Promise<ComponentType<PageProps>> {
  const ChatView = await loadChatView();
  return function ChatPage({ route }: PageProps) {
    return <ChatView key={route.id} chatId={route.id!} />;
  };
}

const LAZY_PAGES: Partial<Record<PageName, PageLoader>> = {
  chat: loadChatPage,
  calls: loadCallsPage,
  routines: loadRoutinesPage,
  computers: async () => (await import('../computers')).ComputersPage,
  integrations: loadIntegrationsPage,
  vault: loadVaultPage,
  bots: loadBotsPage,
  'new-bot': loadNewBotPage,
  bot: loadBotPage,
  team: loadTeamPage,
  settings: loadSettingsPage,
  more: loadMorePage,
};

const loaded = new Map<PageName, ComponentType<PageProps>>();

// Offline the fetch fails quietly: the first chat opened then tries again.
loadChatPage().then(
  (page) => loaded.set('chat', page),
  () => {},
);

/** The page once its code is here: usually one frame from the cache; offline, a way to try again. */
function LazyPage({ route, load }: PageProps & { load: PageLoader }) {
  const { t } = useTranslate();
  const [page, setPage] = useState(() => loaded.get(route.page));
  const [failed, setFailed] = useState(false);
  const fetchPage = () => {
    setFailed(false);
    load().then(
      (component) => {
        loaded.set(route.page, component);
        setPage(() => component);
      },
      () => setFailed(true),
    );
  };
  useEffect(() => {
    if (!page) fetchPage();
  }, []);
  if (page) {
    const Loaded = page;
    return <Loaded route={route} />;
  }
  return (
    <div class="page-content" aria-busy={!failed}>
      {failed && (
        <p role="alert">
          {t({ de: 'Diese Seite konnte nicht geladen werden.', en: 'This page could not be loaded.' })}{' '}
          <button type="button" class="button" onClick={fetchPage}>
            {t({ de: 'Erneut versuchen', en: 'Try again' })}
          </button>
        </p>
      )}
    </div>
  );
}

export function Page({ route }: PageProps) {
  if (route.page === 'chats') return <ChatsPage />;
  const load = route.page === 'chat' && !route.id ? undefined : LAZY_PAGES[route.page];
  return load ? <LazyPage key={route.page} route={route} load={load} /> : <HomePage />;
}
