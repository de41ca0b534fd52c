// @ts-check
// Connecting this PC from the desktop window: the fake engine's build progress, the start, the
// card turning connected once the real runner dials in, and a bot's command output in the live
// terminal. The fake engine stands in for Docker; its "run" starts the real runner.mjs here.
import assert from 'node:assert/strict';
import { readFile, rm } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { runnerDataDir, startCloud } from '../browser/harness.mjs';
import { runnerScript, startDesktop } from '../lib/desktop.mjs';
import { waitFor } from '../lib/net.mjs';
import { standInBrowser } from '../lib/system-browser.mjs';

const follow = fileURLToPath(new URL('./follow-signin.mjs', import.meta.url));
const fakeEngine = fileURLToPath(new URL('./fake-engine', import.meta.url));
/** @type {() => Promise<void>} */
let stopCloud;
/** @type {import('../lib/desktop.mjs').Desktop} */
let desktop;
/** @type {string} */
let engineState;

before(async () => {
  stopCloud = await startCloud({ port: 8787, webRoot: fileURLToPath(new URL('../../../web/dist', import.meta.url)) });
  engineState = await runnerDataDir('fake-engine');
});
after(async () => {
  await desktop?.close();
  // The runner the fake engine started, in place of its container.
  const containers = JSON.parse(await readFile(path.join(engineState, 'containers.json'), 'utf8').catch(() => '{}'));
  for (const pid of Object.values(containers)) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // Gone already.
    }
  }
  await stopCloud?.();
  await rm(engineState, { recursive: true, force: true });
});

const text = (/** @type {string} */ needle) => `return document.body.textContent.includes(${JSON.stringify(needle)})`;
const clickButton = (/** @type {string} */ label) =>
  `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(label)}).click()`;

test('This PC: build progress, started, connected, and a bot command in the live terminal', async () => {
  const browser = standInBrowser({ follow });
  desktop = await startDesktop({
    env: {
      ...browser.env,
      MARN_TEST_DECISION: 'allow',
      PATH: `${fakeEngine}:${process.env.PATH}`,
      FAKE_ENGINE_STATE: engineState,
      FAKE_ENGINE_RUNNER: runnerScript,
    },
  });
  await desktop.run('localStorage.clear(); location.reload()');
  await waitFor(() => desktop.run(text('Mit Ulvarion anmelden')), 'the sign-in screen');
  await desktop.run(clickButton('Mit Ulvarion anmelden'));
  await waitFor(() => desktop.run('return localStorage.getItem("marn.session")'), 'the session token', 20_000);

  await desktop.navigate('marn://app/computers');
  await waitFor(() => desktop.run(text('Noch kein Rechner verbunden')), 'the computers page', 20_000);
  await desktop.run(clickButton('Ersten Rechner verbinden'));
  await waitFor(() => desktop.run('return !!document.querySelector("#connect-name-field")'), 'the name field');
  await desktop.run(`
    const field = document.querySelector("#connect-name-field");
    field.value = "Dieser PC";
    field.dispatchEvent(new Event("input", { bubbles: true }));`);
  await desktop.run(clickButton('Weiter'));
  await waitFor(() => desktop.run(text('Docker 27.1.0 läuft')), 'the running engine', 20_000);
  await desktop.run(clickButton('Auf diesem PC einrichten'));

  // Progress from the build's step lines, shown as they come.
  const steps = new Set();
  await waitFor(
    async () => {
      const shown = await desktop.run('return document.querySelector(".setup-step.busy p")?.textContent ?? ""');
      const step = /Schritt (\d) von 4/.exec(shown)?.[1];
      if (step) steps.add(step);
      return desktop.run(text('Gebaut und gestartet.'));
    },
    'the built and started runner',
    30_000,
  );
  assert.ok(steps.size >= 2, `steps shown: ${[...steps].join(', ')}`);
  await waitFor(() => desktop.run(text('Gib den Rechner jetzt einem Bot')), 'the connected computer', 30_000);
  await desktop.run(clickButton('Fertig'));
  await waitFor(
    () => desktop.run('return [...document.querySelectorAll(".computer-card .badge")].some((b) => b.textContent === "verbunden")'),
    'the connected card',
  );
  await waitFor(() => desktop.run(text('auf diesem PC')), 'the card knowing the runner is local');

  // Nova gets the computer and runs a command without asking.
  const { token, workspace } = await desktop.run('return { token: localStorage.getItem("marn.session"), workspace: localStorage.getItem("marn.workspace") }');
  /**
   * @param {string} method
   * @param {string} pathName
   * @param {unknown} [body]
   * @returns {Promise<any>}
   */
  const api = async (method, pathName, body) => {
    const response = await fetch(`http://127.0.0.1:8787${pathName}`, {
      method,
      headers: { authorization: `Bearer ${token}`, ...(workspace ? { 'x-marn-workspace': workspace } : {}), 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return response.json();
  };
  /** @type {import('../browser/harness.mjs').Bootstrap} */
  const boot = await api('GET', '/api/bootstrap');
  const nova = boot.bots.find((bot) => bot.name === 'Nova');
  const chat = boot.chats.find((c) => c.kind === 'bot' && c.members.includes(nova.id));
  await api('PATCH', `/api/bots/${nova.id}`, { computerId: boot.computers[0].id, askCommands: false });
  await desktop.run(clickButton('Live ansehen'));
  await waitFor(() => desktop.run('return !!document.querySelector(".terminal-box")'), 'the live terminal');
  await api('POST', `/api/chats/${chat.id}/messages`, { text: '$ echo hallo vom runner' });
  await waitFor(
    () => desktop.run('return document.querySelector(".terminal-box").textContent.includes("$ echo hallo vom runner\\nhallo vom runner")'),
    'the output in the terminal',
    20_000,
  );
});
