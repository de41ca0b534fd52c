// The one application state. Every change goes through `update`, which builds a new
// state object by a shallow merge and then tells every listener.
import type {
  Call,
  Computer,
  Followup,
  Invite,
  Lang,
  Memory,
  Person,
  ProviderKey,
  Routine,
  Spend,
  TextPair,
  UlvarionAi,
  UlvarionModel,
  VaultEntry,
  WorkspaceSummary,
} from '@marn/contract';
import { keepDrafts } from './drafts';
import { MessagesByChat } from './messages';
import { createStore } from './store-factory';
import { LANG_KEY, local, NOTIFY_KEY, SESSION_KEY, THEME_KEY } from './storage';
import type { Bot, BrowserState, Chat, TerminalLine, Theme, Workspace } from './types';

export type Phase = 'signed-out' | 'loading' | 'ready';
export type Link = 'connecting' | 'online' | 'offline';

export type SignIn = { step: 'idle' } | { step: 'starting' } | { step: 'waiting'; url: string } | { step: 'error'; error: string };

export interface Toast {
  id: number;
  text: TextPair | string;
  undo?: () => void;
}

/** Everything `resetStore` empties. */
export interface WorkspaceData {
  workspace: Workspace | null;
  workspaces: WorkspaceSummary[];
  keys: ProviderKey[];
  spend: Spend | null;
  ulvarionAi: UlvarionAi | null;
  ulvarionModels: UlvarionModel[] | null;
  me: string;
  people: Person[];
  bots: Bot[];
  chats: Chat[];
  /** Loaded messages by chat id, oldest first within each chat. */
  messages: MessagesByChat;
  calls: Call[];
  routines: Routine[];
  computers: Computer[];
  invites: Invite[];
  vault: VaultEntry[];
  memories: Record<string, Memory[]>;
  followups: Record<string, Followup[]>;
  terminal: Record<string, TerminalLine[]>;
  browser: Record<string, BrowserState>;
}

export interface State extends WorkspaceData {
  theme: Theme;
  lang: Lang;
  phase: Phase;
  link: Link;
  hubWrite: boolean;
  botsUseHub: boolean;
  signIn: SignIn;
  toast: Toast | null;
  /** System notifications for approvals that wait for the person; off unless turned on. */
  notifications: boolean;
}

export function emptyWorkspaceData(): WorkspaceData {
  return {
    workspace: null,
    workspaces: [],
    keys: [],
    spend: null,
    ulvarionAi: null,
    ulvarionModels: null,
    me: '',
    people: [],
    bots: [],
    chats: [],
    messages: MessagesByChat.empty(),
    calls: [],
    routines: [],
    computers: [],
    invites: [],
    vault: [],
    memories: {},
    followups: {},
    terminal: {},
    browser: {},
  };
}

/** The state a page starts with, from the stored choices and session. */
export function initialState(): State {
  const theme = local.get(THEME_KEY);
  const lang = local.get(LANG_KEY);
  return {
    theme: theme === 'light' || theme === 'dark' ? theme : 'system',
    lang: lang === 'en' ? 'en' : 'de',
    phase: local.get(SESSION_KEY) ? 'loading' : 'signed-out',
    link: 'connecting',
    hubWrite: true,
    botsUseHub: false,
    signIn: { step: 'idle' },
    toast: null,
    notifications: local.get(NOTIFY_KEY) === 'on',
    ...emptyWorkspaceData(),
  };
}

const store = createStore(initialState());
let batchDepth = 0;
// The state copied for the running batch, which its later updates change in place; the store
// gets it, and the listeners hear of it, when the batch ends.
let draft: State | null = null;

export function getState(): State {
  return draft ?? store.get();
}

export function update(change: (current: State) => Partial<State>): void {
  const fields = change(getState());
  if (batchDepth === 0) {
    store.set({ ...store.get(), ...fields });
    return;
  }
  draft ??= { ...store.get() };
  Object.assign(draft, fields);
}

/**
 * Runs several updates as one change: the state is copied once, and the listeners
 * hear once, at the end. Copying the whole state per update is what a stream of
 * small live events would otherwise spend its time on.
 */
export function batch(run: () => void): void {
  if (batchDepth++ === 0) keepDrafts(true);
  try {
    run();
  } finally {
    if (--batchDepth === 0) {
      const changed = draft;
      draft = null;
      keepDrafts(false);
      if (changed) store.set(changed);
    }
  }
}

export const subscribe = store.subscribe;

/**
 * Starts the store over, for a test or a benchmark: the state a page starts with,
 * with the given fields, and nobody listening.
 */
export function resetState(fields: Partial<State> = {}): void {
  store.reset({ ...initialState(), ...fields });
}

/**
 * Reads one value of the store and redraws the view only when that value changes:
 * compared by identity unless `same` says otherwise, so select stored values and
 * derive the rest in the view.
 */
export const useStore: <T>(select: (current: State) => T, same?: (a: T, b: T) => boolean) => T = store.use;

/**
 * Several stored values at once, for views and helpers that read more than one; the
 * view redraws when any of them changes, and the answer keeps its identity until then.
 */
export function useFields<K extends keyof State>(...keys: K[]): Pick<State, K> {
  return useStore(
    (s): Pick<State, K> => s,
    (a, b) => keys.every((key) => Object.is(a[key], b[key])),
  );
}
