// The app's address: the browser's path, moved with the page's history so that back and
// forward work. Views follow it through `useLocation`.
import { useEffect, useState } from 'preact/hooks';

export type PageName =
  'home' | 'chat' | 'chats' | 'calls' | 'routines' | 'computers' | 'integrations' | 'vault' | 'bots' | 'new-bot' | 'bot' | 'team' | 'settings' | 'more';

export interface Route {
  page: PageName;
  id?: string;
}

// Tried in order, the first match wins; `/bots/new` has to come before `/bots/:id`.
const ROUTES: [string, PageName][] = [
  ['/', 'home'],
  ['/chat/:id', 'chat'],
  ['/chats', 'chats'],
  ['/calls', 'calls'],
  ['/routines', 'routines'],
  ['/computers', 'computers'],
  ['/integrations', 'integrations'],
  ['/vault', 'vault'],
  ['/bots', 'bots'],
  ['/bots/new', 'new-bot'],
  ['/bots/:id', 'bot'],
  ['/team', 'team'],
  ['/settings', 'settings'],
  ['/more', 'more'],
];

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment; // a stray % in a typed address
  }
}

/** The route when the path fits the pattern, where `:id` takes one non-empty segment. */
function routeOf(pattern: string, page: PageName, path: string): Route | null {
  const want = pattern.split('/');
  const have = path.split('/');
  if (want.length !== have.length) return null;
  const route: Route = { page };
  for (let i = 0; i < want.length; i++) {
    if (want[i] === ':id' && have[i]) route.id = decodeSegment(have[i]);
    else if (want[i] !== have[i]) return null;
  }
  return route;
}

/** The page for a path; a path that no route names shows the home page. */
export function matchRoute(path: string): Route {
  for (const [pattern, page] of ROUTES) {
    const route = routeOf(pattern, page, path);
    if (route) return route;
  }
  return { page: 'home' };
}

/** True while the person has this chat open in a visible page. */
export function isLookingAt(chatId: string): boolean {
  const route = matchRoute(location.pathname);
  return route.page === 'chat' && route.id === chatId && document.visibilityState === 'visible';
}

const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of listeners) listener();
}

addEventListener('popstate', changed);

/** Moves inside the app: a new history entry, or the current one replaced. */
export function navigate(to: string, replace = false): void {
  if (replace) history.replaceState(null, '', to);
  else history.pushState(null, '', to);
  changed();
}

/** A chat's address that scrolls to one of its messages and marks it. */
export function messageAddress(chatId: string, messageId: string): string {
  return `/chat/${encodeURIComponent(chatId)}?message=${encodeURIComponent(messageId)}`;
}

export interface Place {
  path: string;
  search: string;
  hash: string;
}

function currentPlace(): Place {
  return { path: location.pathname, search: location.search, hash: location.hash };
}

/** The current address; the view redraws when it changes. */
export function useLocation(): Place {
  const [place, setPlace] = useState(currentPlace);
  useEffect(() => {
    const follow = () =>
      setPlace((old) => {
        const next = currentPlace();
        return old.path === next.path && old.search === next.search && old.hash === next.hash ? old : next;
      });
    listeners.add(follow);
    follow();
    return () => listeners.delete(follow);
  }, []);
  return place;
}
