// @ts-check
// Shared pieces of the browser tests: a front end built for the port of the tests' cloud,
// the dev cloud as a child process, Debian's Chromium, and a second client that talks
// to the cloud directly.
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { chmod, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { freePort } from '../lib/net.mjs';

export { freePort };

const root = fileURLToPath(new URL('../../../', import.meta.url));

/** @typedef {import('playwright-core').Page} Page */
/** @typedef {import('playwright-core').BrowserContext} BrowserContext */
/** @typedef {{ context: BrowserContext, page: Page, close(): Promise<void> }} Browser */
/**
 * @typedef {object} BrowserVersion
 * @property {number} port
 * @property {string} cloudUrl
 * @property {() => Promise<() => Promise<void>>} startCloud
 * @property {() => Promise<void>} stopCloud
 * @property {Browser} browser
 * @property {() => Promise<void>} close
 */
/** @typedef {Awaited<ReturnType<typeof otherClient>>} OtherClient */
/**
 * The cloud's bootstrap answer, as far as the tests lean on its shape.
 * @typedef {{ me: string, workspace: { id: string }, bots: any[], chats: any[], messages: any[] } & Record<string, any>} Bootstrap
 */

/** @param {string} prefix */
export async function tempDir(prefix) {
  return mkdtemp(path.join(tmpdir(), `marn-${prefix}-`));
}

/**
 * A data folder for a runner started here: as root it runs jobs as other users, who must pass through it.
 * @param {string} prefix
 */
export async function runnerDataDir(prefix) {
  const dir = await tempDir(prefix);
  await chmod(dir, 0o755);
  return dir;
}

/** @param {string} dir */
export function removeDir(dir) {
  return rm(dir, { recursive: true, force: true });
}

/**
 * @param {string} command
 * @param {string[]} args
 * @param {{ cwd: string, env: NodeJS.ProcessEnv }} options
 */
function run(command, args, options) {
  return new Promise((/** @type {(value?: void) => void} */ resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'], ...options });
    let errors = '';
    child.stderr.on('data', (chunk) => (errors += chunk));
    child.once('error', reject);
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${command} ${args.join(' ')} failed:\n${errors}`))));
  });
}

/**
 * The browser version on a cloud of its own: the dev cloud with a database file (so a restart keeps
 * sessions and messages), the front end built for its port, and Chromium.
 * `stopCloud` and `startCloud` let a test take the cloud away and bring it back.
 * `browserArgs` go to Chromium as further switches.
 * @param {{ browserArgs?: string[] }} [options]
 * @returns {Promise<BrowserVersion>}
 */
export async function startBrowserVersion({ browserArgs = [] } = {}) {
  const [web, dataDir] = await Promise.all([frontEnd(), tempDir('data')]);
  const { port, webRoot } = web;
  const database = path.join(dataDir, 'cloud.db');
  const start = () => startCloud({ port, webRoot, database });
  /** @type {BrowserVersion} */
  const app = {
    port,
    cloudUrl: `http://127.0.0.1:${port}`,
    startCloud: start,
    stopCloud: await start(),
    browser: await openBrowser(browserArgs),
    close: async () => {
      await app.browser.close();
      await app.stopCloud();
      await Promise.all([web.remove(), removeDir(dataDir)]);
    },
  };
  return app;
}

/**
 * The browser version with a person signed in on its page, the page `viewport` big. `prepare(app)`
 * runs before the sign-in, for what the cloud or the page must hold when the first screen loads.
 * @param {{ email?: string, viewport?: { width: number, height: number }, browserArgs?: string[], prepare?: (app: BrowserVersion) => Promise<unknown> }} [options]
 */
export async function signedInBrowserVersion({ email = 'ada.lovelace@example.org', viewport = { width: 1280, height: 900 }, browserArgs, prepare } = {}) {
  const app = await startBrowserVersion({ browserArgs });
  await app.browser.page.setViewportSize(viewport);
  await prepare?.(app);
  await signInInPage(app.browser.page, app.cloudUrl, email);
  return app;
}

/**
 * The port for a browser file's cloud and the front end built for it. A whole run (run.mjs) builds
 * one for all its files, which take turns on its port; a file run by itself builds its own.
 */
async function frontEnd() {
  const { MARN_E2E_PORT, MARN_E2E_WEB } = process.env;
  if (MARN_E2E_PORT && MARN_E2E_WEB) return { port: Number(MARN_E2E_PORT), webRoot: MARN_E2E_WEB, remove: async () => {} };
  const port = await freePort();
  const webRoot = await tempDir('web');
  await buildWeb(`http://127.0.0.1:${port}`, webRoot);
  return { port, webRoot, remove: () => removeDir(webRoot) };
}

/**
 * Builds the front end so that it talks to the cloud on `cloudUrl`.
 * @param {string} cloudUrl
 * @param {string} outDir
 */
export async function buildWeb(cloudUrl, outDir) {
  await run(path.join(root, 'web/node_modules/.bin/vite'), ['build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'], {
    cwd: path.join(root, 'web'),
    env: { ...process.env, MARN_CLOUD_URL: cloudUrl },
  });
}

/**
 * Starts the dev cloud; answers a stop function that waits for its exit.
 * @param {{ port: number, webRoot: string, database?: string, releases?: string }} where
 */
export async function startCloud({ port, webRoot, database = ':memory:', releases = '' }) {
  const child = spawn(process.execPath, ['--import', 'tsx', path.join(root, 'tests/e2e/browser/dev-cloud.ts')], {
    cwd: path.join(root, 'devcloud'),
    env: { ...process.env, MARN_CLOUD_PORT: String(port), MARN_CLOUD_DB: database, MARN_WEB_ROOT: webRoot, MARN_RELEASES_DIR: releases },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  await new Promise((/** @type {(value?: void) => void} */ resolve, reject) => {
    child.stdout.on('data', (chunk) => String(chunk).includes('listening') && resolve());
    child.once('exit', (code) => reject(new Error(`dev cloud exited with ${code}:\n${errors}`)));
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return async () => {
    child.kill('SIGTERM');
    await exited;
  };
}

/**
 * Debian's Chromium, headless, with a fresh profile and reduced motion, as a person who asked for it.
 * @param {string[]} [extraArgs]
 * @returns {Promise<Browser>}
 */
export async function openBrowser(extraArgs = []) {
  const profile = await tempDir('chromium');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    reducedMotion: 'reduce',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...extraArgs,
    ],
  });
  return {
    context,
    page: context.pages()[0] ?? (await context.newPage()),
    async close() {
      await context.close();
      await removeDir(profile);
    },
  };
}

/**
 * Signs in through the page the way a person does, with the cloud's own sign-in page; answers the
 * address the cloud sent the browser back to.
 * @param {Page} page
 * @param {string} cloudUrl
 * @param {string} email
 * @returns {Promise<string | undefined>}
 */
export async function signInInPage(page, cloudUrl, email) {
  await page.goto(`${cloudUrl}/`);
  await page.getByRole('button', { name: 'Mit Ulvarion anmelden' }).click();
  await page.waitForURL(/\/auth\/login\//);
  await page.locator('#email').fill(email);
  /** @type {string | undefined} */
  let returnUrl;
  page.on('request', (request) => {
    if (request.isNavigationRequest() && request.url().includes('/auth/done')) returnUrl = request.url();
  });
  await page.getByRole('button', { name: 'Allow' }).click();
  // Back on the app: the address becomes / and the sign-in and loading screens go.
  await page.waitForURL((url) => url.pathname === '/');
  await page.waitForFunction(() => localStorage.getItem('marn.session') && document.querySelector('#root > *') && !document.querySelector('main.gate'));
  return returnUrl;
}

/**
 * @param {string} cloudUrl
 * @param {string} method
 * @param {string} pathName
 * @param {{ token?: string | null, workspace?: string, body?: unknown }} [how]
 * @returns {Promise<{ response: Response, body: any }>}
 */
async function call(cloudUrl, method, pathName, { token, workspace, body } = {}) {
  /** @type {Record<string, string>} */
  const headers = {};
  if (token) headers.authorization = `Bearer ${token}`;
  if (workspace) headers['x-marn-workspace'] = workspace;
  if (body !== undefined) headers['content-type'] = 'application/json';
  const response = await fetch(cloudUrl + pathName, { method, headers, body: body === undefined ? undefined : JSON.stringify(body), redirect: 'manual' });
  const text = await response.text();
  if (!response.ok && response.status !== 303 && response.status !== 302) throw new Error(`${method} ${pathName} answered ${response.status}: ${text}`);
  return { response, body: text ? JSON.parse(text) : null };
}

/**
 * A call of the cloud as the person signed in on `page`, in the workspace shown there; answers the body.
 * @param {Page} page
 * @param {string} cloudUrl
 * @param {string} method
 * @param {string} pathName
 * @param {unknown} [body]
 * @returns {Promise<any>}
 */
export async function callAsPage(page, cloudUrl, method, pathName, body) {
  const { token, workspace } = await page.evaluate(() => ({ token: localStorage.getItem('marn.session'), workspace: localStorage.getItem('marn.workspace') }));
  return (await call(cloudUrl, method, pathName, { token, workspace: workspace ?? undefined, body })).body;
}

/**
 * Another client of the same person: signs in without a browser and calls the cloud.
 * @param {string} cloudUrl
 * @param {string} email
 */
export async function otherClient(cloudUrl, email) {
  const secret = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(secret).digest('base64url');
  const { body: start } = await call(cloudUrl, 'POST', '/auth/desktop/start', { body: { challenge, returnTo: 'http://127.0.0.1:1/callback' } });
  const form = await fetch(start.loginUrl, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ email, decision: 'allow' }).toString(),
    redirect: 'manual',
  });
  const code = new URL(/** @type {string} */ (form.headers.get('location'))).searchParams.get('code');
  const { body: exchange } = await call(cloudUrl, 'POST', '/auth/desktop/exchange', { body: { loginId: start.loginId, code, secret, device: 'Test' } });
  const token = exchange.token;
  /** @returns {Promise<Bootstrap>} */
  const bootstrap = async () => (await call(cloudUrl, 'GET', '/api/bootstrap', { token })).body;
  const first = await bootstrap();
  return {
    me: first.me,
    token,
    bootstrap,
    /** A call of the cloud as this person, in the given workspace. */
    /**
     * @param {string} method
     * @param {string} pathName
     * @param {string} [workspace]
     * @param {unknown} [body]
     * @returns {Promise<any>}
     */
    request: async (method, pathName, workspace, body) => (await call(cloudUrl, method, pathName, { token, workspace, body })).body,
    chats: first.chats,
    /**
     * @param {string} chatId
     * @param {string} text
     * @returns {Promise<any>}
     */
    send: async (chatId, text) =>
      (await call(cloudUrl, 'POST', `/api/chats/${chatId}/messages`, { token, workspace: first.workspace.id, body: { text } })).body.message,
  };
}
