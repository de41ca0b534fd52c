// The one application state. Every change goes through `update`, which builds a new
// state object by a shallow merge and then tells every listener.
import { useEffect, useReducer, useRef } from 'preact/hooks';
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

let state = initialState();
let listeners = new Set<() => void>();
let batchDepth = 0;
// The state copied for the running batch, which its later updates change in place.
let draft: State | null = null;

export function getState(): State {
  return state;
}

function tell(): void {
  for (const listener of listeners) listener();
}

export function update(change: (current: State) => Partial<State>): void {
  const fields = change(state);
  if (batchDepth === 0) {
    state = { ...state, ...fields };
    tell();
    return;
  }
  if (draft !== state) {
    state = { ...state };
    draft = state;
  }
  Object.assign(state, fields);
}

/**
 * Runs several updates as one change: the state is copied once, and the listeners
 * hear once, at the end. Copying the whole state per update is what a stream of
 * small live events would otherwise spend its time on.
 */
export function batch(run: () => void): void {
  const before = state;
  if (batchDepth++ === 0) keepDrafts(true);
  try {
    run();
  } finally {
    if (--batchDepth === 0) {
      draft = null;
      keepDrafts(false);
      if (state !== before) tell();
    }
  }
}

export function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/**
 * Starts the store over, for a test or a benchmark: the state a page starts with,
 * with the given fields, and nobody listening.
 */
export function resetState(fields: Partial<State> = {}): void {
  state = { ...initialState(), ...fields };
  listeners = new Set();
}

/**
 * Reads one value of the store and redraws the view only when that value changes:
 * compared by identity unless `same` says otherwise, so select stored values and
 * derive the rest in the view.
 */
export function useStore<T>(select: (current: State) => T, same: (a: T, b: T) => boolean = Object.is): T {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const latest = useRef<{ select: (current: State) => T; same: (a: T, b: T) => boolean; selected: T } | null>(null);
  const fresh = select(state);
  // An equal value keeps the identity of the one drawn before, so it can key a memo.
  const selected = latest.current && same(latest.current.selected, fresh) ? latest.current.selected : fresh;
  latest.current = { select, same, selected };
  useEffect(() => {
    const check = () => {
      const { select, same, selected } = latest.current!;
      if (!same(select(state), selected)) redraw(0);
    };
    check(); // an update may have come between drawing and subscribing
    return subscribe(check);
  }, []);
  return selected;
}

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
