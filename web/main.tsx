import '@fontsource-variable/geist';
import '@fontsource-variable/geist-mono';
import '@fontsource-variable/newsreader/opsz-italic.css';
import './ui/base.css';
import { render } from 'preact';
import { App } from './app/app';
import { startLookAndLanguage } from './core/i18n';
import { registerServiceWorker } from './core/service-worker';
import { watchSessionExpiry } from './core/session';
import { runSignInStartup } from './signin';

startLookAndLanguage();
watchSessionExpiry();
void runSignInStartup();
registerServiceWorker();
render(<App />, document.getElementById('root')!);
