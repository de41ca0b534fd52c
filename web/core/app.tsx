// The app root: chooses the screen for the session's phase.
export function App() {
  return <main class="app-root" data-phase="starting" />;
}
