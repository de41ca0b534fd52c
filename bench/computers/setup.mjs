// @ts-check
// The live computer view as a person sees it, for the computers benchmarks: the browser version
// on its own dev cloud in Debian's Chromium, a signed-in person, a computer with a real runner on
// this machine, a demo bot that runs commands on it without asking, and the live view open.
import { spawn } from 'node:child_process';
import { removeDir, runnerDataDir, signInInPage, startBrowserVersion } from '../../tests/e2e/browser/harness.mjs';
import { runnerScript } from '../../tests/e2e/lib/desktop.mjs';

/**
 * `browser` is the runner's: a Chromium path, or 'none'.
 * @param {{ browser: string }} options
 */
export async function openLiveView({ browser }) {
  const app = await startBrowserVersion();
  const { page } = app.browser;
  const dataHome = await runnerDataDir('bench-runner');
  /** @type {import('node:child_process').ChildProcess | undefined} */
  let runner;
  const close = async () => {
    runner?.kill('SIGTERM');
    await app.close();
    await removeDir(dataHome);
  };
  try {
    await page.setViewportSize({ width: 1280, height: 900 });
    await signInInPage(page, app.cloudUrl, 'ada.lovelace@example.org');
    /**
     * One call of the cloud's API as the signed-in person, from the page; answers its JSON.
     * @param {string} method
     * @param {string} pathName
     * @param {unknown} [body]
     * @returns {Promise<any>}
     */
    const call = (method, pathName, body) =>
      page.evaluate(
        async (/** @type {[string, string, unknown]} */ [url, method, body]) => {
          const workspace = localStorage.getItem('marn.workspace');
          const response = await fetch(url, {
            method,
            headers: {
              authorization: `Bearer ${localStorage.getItem('marn.session')}`,
              ...(workspace ? { 'x-marn-workspace': workspace } : {}),
              'content-type': 'application/json',
            },
            body: body === undefined ? undefined : JSON.stringify(body),
          });
          if (!response.ok) throw new Error(`${method} ${url} answered ${response.status}`);
          return response.json();
        },
        /** @type {[string, string, unknown]} */ ([app.cloudUrl + pathName, method, body]),
      );

    const { computer, token } = await call('POST', '/api/computers', { name: 'Bench-PC' });
    runner = spawn(process.execPath, [runnerScript, `--browser=${browser}`], {
      env: { PATH: process.env.PATH, XDG_DATA_HOME: dataHome, MARN_URL: app.cloudUrl, MARN_RUNNER_TOKEN: token },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    const { bots, chats } = await call('GET', '/api/bootstrap');
    const bot = bots[0];
    await call('PATCH', `/api/bots/${bot.id}`, { computerId: computer.id, askCommands: false });
    const chat = chats.find((/** @type {{ kind: string, members: string[] }} */ c) => c.kind === 'bot' && c.members.includes(bot.id));
    // The runner connected, and its browser (which starts more slowly) is ready, before the page opens.
    const waitUntil = Date.now() + 60_000;
    const online = async () =>
      (await call('GET', '/api/bootstrap')).computers.some((/** @type {{ id: string, status: string }} */ c) => c.id === computer.id && c.status === 'online');
    const browserReady = async () => browser === 'none' || (await call('GET', `/api/computers/${computer.id}/browser`)).available;
    while (!(await online()) || !(await browserReady())) {
      if (Date.now() > waitUntil) throw new Error('the runner or its browser did not start');
      await new Promise((resolve) => setTimeout(resolve, 250));
    }

    await page.goto(`${app.cloudUrl}/computers`);
    const card = page.locator('.computer-card', { hasText: 'Bench-PC' });
    await card.getByText('verbunden', { exact: true }).waitFor({ timeout: 30_000 });
    await card.getByRole('button', { name: 'Live ansehen' }).click();
    const view = page.getByRole('dialog', { name: 'Live: Bench-PC' });
    await view.waitFor();
    return {
      page,
      view,
      computer,
      call,
      /**
       * Has the bot run `command` on the computer, as a person asks it in the bot's chat.
       * @param {string} command
       */
      run: (command) => call('POST', `/api/chats/${chat.id}/messages`, { text: `$ ${command}` }),
      close,
    };
  } catch (error) {
    await close();
    throw error;
  }
}
