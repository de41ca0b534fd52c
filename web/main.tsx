import '@fontsource-variable/geist';
import '@fontsource-variable/geist-mono';
import '@fontsource-variable/newsreader/opsz-italic.css';
import './core/base.css';
import { render } from 'preact';
import { App } from './core/app';
import { registerServiceWorker } from './core/service-worker';

render(<App />, document.getElementById('root')!);
registerServiceWorker();
