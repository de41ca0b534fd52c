// The app root: chooses the screen for the session's phase.
import { useEffect } from 'preact/hooks';
import { useTranslate } from './i18n';
import { LoadingScreen } from './signin/loading-screen';
import { RETURN_PATH } from './signin/flow';
import { SignInScreen } from './signin/signin-screen';
import { useStore } from './store';
import { ToastView } from './toast-view';

/** Until the navigation shell arrives: the workspace's chats with their newest message. */
function Workspace() {
  const { t } = useTranslate();
  const name = useStore((s) => s.workspace?.name ?? '');
  const chats = useStore((s) => s.chats);
  const messages = useStore((s) => s.messages);
  const offline = useStore((s) => s.link === 'offline');
  return (
    <main class="workspace" data-link={offline ? 'offline' : 'online'}>
      <h1>{name}</h1>
      <ul>
        {chats.map((chat) => {
          const last = messages.get(chat.id)?.at(-1);
          return (
            <li key={chat.id} data-chat={chat.id}>
              <strong>{t(chat.title)}</strong> <span class="last-message">{last?.text ? t(last.text) : ''}</span>
            </li>
          );
        })}
      </ul>
    </main>
  );
}

export function App() {
  const phase = useStore((s) => s.phase);
  useEffect(() => {
    if (phase === 'signed-out' && location.pathname !== '/' && location.pathname !== RETURN_PATH) history.replaceState(null, '', '/');
  }, [phase]);
  return (
    <>
      {phase === 'ready' ? <Workspace /> : phase === 'loading' ? <LoadingScreen /> : <SignInScreen />}
      <ToastView />
    </>
  );
}
