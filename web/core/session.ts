// The session's life in the store: bootstrap, reset, sign out, workspace switch and join.
import type { Bootstrap } from '@marn/contract';
import { ApiError, onSessionExpired, required } from './api';
import { getBootstrap, patchWorkspace, postJoin, postLogout } from './endpoints';
import { openEventStream } from './events';
import { applyEvent } from './live';
import { MessagesByChat } from './messages';
import { normalizeMessage, sortedVault, withStatusText } from './records';
import { local, SESSION_KEY, WORKSPACE_KEY, ZONE_SETTLED_KEY } from './storage';
import { emptyWorkspaceData, getState, update, type Phase } from './store';
import { showToast } from './toast';

const RETRY_MS = 5000;
const HOME_ZONE = 'Europe/Berlin';

let retryTimer: ReturnType<typeof setTimeout> | undefined;
let stopStream: (() => void) | null = null;
// Aborted by every reset, so an answer that belongs to an earlier session is dropped.
let lifetime = new AbortController();

/** Fills the store from the whole record; keeps unread counts and known transcripts. */
function applyBootstrap(record: Bootstrap): void {
  update((s) => {
    const unread = new Map(s.chats.map((c) => [c.id, c.unread]));
    // Only a transcript with turns is worth more than the cloud's copy.
    const transcripts = new Map(s.calls.filter((c) => c.transcript.length).map((c) => [c.id, c.transcript]));
    return {
      phase: 'ready',
      me: record.me,
      workspace: { ...record.workspace, role: record.role },
      workspaces: record.workspaces,
      keys: record.keys,
      spend: record.spend ?? null,
      ulvarionAi: record.ulvarionAi ?? null,
      hubWrite: record.hubWrite !== false,
      botsUseHub: record.botsUseHub === true,
      people: record.people,
      bots: record.bots.map(withStatusText),
      chats: record.chats.map((c) => ({ ...c, unread: unread.get(c.id) ?? 0 })),
      messages: MessagesByChat.of(record.messages.map(normalizeMessage)),
      calls: record.calls.map((c) => {
        const known = transcripts.get(c.id);
        return known ? { ...c, transcript: known } : c;
      }),
      routines: record.routines,
      computers: record.computers,
      invites: record.invites,
      vault: sortedVault(record.vault ?? []),
      memories: {},
      followups: {},
    };
  });
}

/** Workspaces this browser has loaded before: their zone is left as it is. */
function zoneSettled(workspaceId: string): boolean {
  const known = (local.get(ZONE_SETTLED_KEY) ?? '').split(' ').filter(Boolean);
  if (known.includes(workspaceId)) return true;
  local.set(ZONE_SETTLED_KEY, [...known, workspaceId].join(' '));
  return false;
}

/**
 * An owner whose workspace still has the default zone hands it the browser's own, on this
 * browser's first load of the workspace only: a later `Europe/Berlin` is someone's choice.
 */
function adoptTimeZone(record: Bootstrap): void {
  const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
  if (zoneSettled(record.workspace.id)) return;
  if (record.role !== 'owner' || !zone || zone === HOME_ZONE || record.workspace.timeZone !== HOME_ZONE) return;
  patchWorkspace({ timeZone: zone }).then(
    () => update((s) => (s.workspace ? { workspace: { ...s.workspace, timeZone: zone } } : {})),
    () => {},
  );
}

function startStream(): void {
  update(() => ({ link: 'connecting' }));
  stopStream = openEventStream({
    onEvent: (e) => applyEvent(e, () => void bootstrap()),
    onReconnected: () => void bootstrap(),
    onConnection: (up) => update(() => ({ link: up ? 'online' : 'offline' })),
  });
}

/** Loads the whole workspace; while the cloud cannot answer it tries again every 5 s. */
export async function bootstrap(): Promise<void> {
  clearTimeout(retryTimer);
  const { signal } = lifetime;
  let record: Bootstrap;
  try {
    record = required(await getBootstrap(signal));
  } catch (error) {
    if (signal.aborted || !local.get(SESSION_KEY)) return;
    // A stored workspace the person no longer belongs to (removed, left in another window,
    // or of a cloud that started over) is forgotten, and their first workspace loads.
    if (error instanceof ApiError && error.status === 403 && local.get(WORKSPACE_KEY)) {
      local.remove(WORKSPACE_KEY);
      return bootstrap();
    }
    update(() => ({ link: 'offline' }));
    retryTimer = setTimeout(bootstrap, RETRY_MS);
    return;
  }
  if (signal.aborted) return;
  local.set(WORKSPACE_KEY, record.workspace.id);
  applyBootstrap(record);
  adoptTimeZone(record);
  if (!stopStream) startStream();
}

/** Stops the stream and any retry and empties the workspace data. */
export function resetStore(phase: Phase): void {
  stopStream?.();
  stopStream = null;
  clearTimeout(retryTimer);
  lifetime.abort();
  lifetime = new AbortController();
  update(() => ({ ...emptyWorkspaceData(), phase, link: 'connecting' }));
}

/**
 * Forgets the session here, then ends it on the cloud with the token it had, whatever the
 * cloud answers. The token is gone before the call, so a refusal of it is no expired session
 * to report, and a sign-in that completes meanwhile keeps its own token.
 */
async function endSession(): Promise<void> {
  const token = local.get(SESSION_KEY);
  local.remove(SESSION_KEY);
  if (!token) return;
  try {
    await postLogout(token);
  } catch {
    // Signed out here in any case.
  }
}

export async function signOut(): Promise<void> {
  // The stream and a planned retry stop first, so nothing of this session reports it as expired.
  resetStore('signed-out');
  local.remove(WORKSPACE_KEY);
  await endSession();
}

export function switchWorkspace(id: string): void {
  if (id === getState().workspace?.id) return;
  local.set(WORKSPACE_KEY, id);
  resetStore('loading');
  void bootstrap();
}

/** Joins by invite code; failures go to the caller. */
export async function joinWorkspace(code: string): Promise<void> {
  const { id, name } = required((await postJoin(code))?.workspace);
  local.set(WORKSPACE_KEY, id);
  resetStore('loading');
  await bootstrap();
  showToast({ de: `Willkommen in „${name}“.`, en: `Welcome to "${name}".` });
}

/** Installs the reaction to a refused session: back to sign-in, with a word why. */
export function watchSessionExpiry(): void {
  onSessionExpired(() => {
    if (getState().phase === 'signed-out') return;
    resetStore('signed-out');
    showToast({ de: 'Deine Anmeldung ist abgelaufen. Melde dich bitte erneut an.', en: 'Your session has ended. Please sign in again.' });
  });
}
