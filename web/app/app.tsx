// The app root: chooses the screen for the session's phase.
import { useEffect } from 'preact/hooks';
import { LoadingScreen, RETURN_PATH, SignInScreen } from '../signin';
import { Shell } from './shell';
import { useStore } from '../core/store';
import { ToastView } from '../ui/toast-view';

export function App() {
  const phase = useStore((s) => s.phase);
  useEffect(() => {
    if (phase === 'signed-out' && location.pathname !== '/' && location.pathname !== RETURN_PATH) history.replaceState(null, '', '/');
  }, [phase]);
  return (
    <>
      {phase === 'ready' ? <Shell /> : phase === 'loading' ? <LoadingScreen /> : <SignInScreen />}
      <ToastView />
    </>
  );
}
