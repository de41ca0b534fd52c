// The app root: chooses the screen for the session's phase.
import { useEffect } from 'preact/hooks';
import { LoadingScreen } from './signin/loading-screen';
import { RETURN_PATH } from './signin/flow';
import { SignInScreen } from './signin/signin-screen';
import { Shell } from './shell/shell';
import { useStore } from './store';
import { ToastView } from './toast-view';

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
