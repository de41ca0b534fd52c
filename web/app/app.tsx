// The app root: chooses the screen for the session's phase.
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { useStore } from '../core/store';
import { LoadingScreen, RETURN_PATH, SignInScreen } from '../signin';
import { ToastView } from '../ui/toast-view';

// The signed-in frame is fetched at once, beside the first screen rather than before it: the
// sign-in and loading screens draw without it.
let loadedShell: ComponentType | null = null;
export const shellLoaded = import('./shell').then(({ Shell }) => {
  loadedShell = Shell;
});

function useShell(): ComponentType | null {
  const [shell, setShell] = useState(() => loadedShell);
  useEffect(() => {
    if (!shell) void shellLoaded.then(() => setShell(() => loadedShell));
  }, []);
  return shell;
}

export function App() {
  const phase = useStore((s) => s.phase);
  const Shell = useShell();
  useEffect(() => {
    if (phase === 'signed-out' && location.pathname !== '/' && location.pathname !== RETURN_PATH) history.replaceState(null, '', '/');
  }, [phase]);
  const signedIn = phase === 'ready' || phase === 'loading';
  return (
    <>
      {phase === 'ready' && Shell ? <Shell /> : signedIn ? <LoadingScreen /> : <SignInScreen />}
      <ToastView />
    </>
  );
}
