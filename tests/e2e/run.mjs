// @ts-check
// Runs the e2e files one at a time. The browser files' clouds all listen on one port, picked here,
// so that the front end is built for it once rather than once for each file.
import { spawn } from 'node:child_process';
import { buildWeb, freePort, removeDir, tempDir } from './browser/harness.mjs';

const port = await freePort();
const webRoot = await tempDir('web');
await buildWeb(`http://127.0.0.1:${port}`, webRoot);
const tests = spawn(process.execPath, ['--test', '--test-concurrency=1', ...process.argv.slice(2)], {
  stdio: 'inherit',
  env: { ...process.env, MARN_E2E_PORT: String(port), MARN_E2E_WEB: webRoot },
});
const code = await new Promise((resolve) => tests.once('exit', (status) => resolve(status ?? 1)));
await removeDir(webRoot);
process.exit(code);
