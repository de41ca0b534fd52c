// @ts-check
// The real window: embedded page and its policy, its data folders, the bridge, the sign-in listener,
// link handling.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, symlinkSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startDesktop } from '../lib/desktop.mjs';
import { waitFor } from '../lib/net.mjs';
import { moving, settled } from '../lib/settled.mjs';
import { standInBrowser } from '../lib/system-browser.mjs';

const browser = standInBrowser();
const cacheHome = mkdtempSync(join(tmpdir(), 'marn-cache-'));
// The program's own folders under the XDG data and cache homes.
const dataFolders = [join(browser.env.XDG_DATA_HOME, 'ulvarion-marn'), join(cacheHome, 'ulvarion-marn')];
/** @type {import('../lib/desktop.mjs').Desktop} */
let desktop;
// Stands in for the dev cloud's address, answering the page's origin as the cloud does.
/** @type {(string | undefined)[]} */
const cloudHits = [];
// `/foreign` is a page of another origin that the window may be taken to.
const cloud = createServer((req, res) => {
  if (req.url === '/foreign') {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>Foreign</title><p>Not the program');
    return;
  }
  cloudHits.push(req.url);
  res.writeHead(200, { 'access-control-allow-origin': 'marn://app', 'content-type': 'application/json' });
  res.end('{}');
});

before(async () => {
  await new Promise((/** @type {(value?: void) => void} */ resolve, reject) => cloud.once('error', reject).listen(8787, '127.0.0.1', resolve));
  // As an older version left them: open to everyone.
  for (const folder of dataFolders) {
    mkdirSync(folder, { recursive: true });
    chmodSync(folder, 0o755);
  }
  desktop = await startDesktop({ env: { ...browser.env, XDG_CACHE_HOME: cacheHome } });
});
after(async () => {
  await desktop?.close();
  cloud.close();
  rmSync(cacheHome, { recursive: true, force: true });
});

test("the page's storage is kept in the program's folders, closed to others", async () => {
  await desktop.run("localStorage.setItem('marn.probe', '1')");
  await waitFor(() => existsSync(join(dataFolders[0], 'localstorage')), 'the local storage on disk');
  assert.deepEqual(
    dataFolders.map((folder) => (statSync(folder).mode & 0o777).toString(8)),
    ['700', '700'],
  );
});

test("with a link planted for its data folder, the program starts and keeps the page's storage in memory", async () => {
  const root = mkdtempSync(join(tmpdir(), 'marn-planted-'));
  mkdirSync(join(root, 'data'));
  mkdirSync(join(root, 'elsewhere'));
  symlinkSync(join(root, 'elsewhere'), join(root, 'data', 'ulvarion-marn'));
  const planted = await startDesktop({ env: { XDG_DATA_HOME: join(root, 'data'), XDG_CACHE_HOME: join(root, 'cache') } });
  try {
    assert.equal(await planted.run("localStorage.setItem('marn.probe', '1'); return localStorage.getItem('marn.probe')"), '1');
  } finally {
    await planted.close();
  }
  assert.deepEqual([readdirSync(join(root, 'elsewhere')), readdirSync(join(root, 'cache', 'ulvarion-marn'))], [[], []]);
  rmSync(root, { recursive: true, force: true });
});

test('a front-end route is answered with the page, under the policy', async () => {
  await desktop.navigate('marn://app/chat/abc');
  const page = await desktop.run(`
    return fetch('/chat/abc').then(async (r) => ({
      body: await r.text(),
      rendered: !!document.querySelector('#root > *'),
      theme: document.documentElement.dataset.theme,
      type: r.headers.get('content-type'),
      csp: r.headers.get('content-security-policy'),
      bootCsp: await fetch('/boot.js').then((b) => b.headers.get('content-security-policy')),
      bridge: typeof window.__MARN__,
    }));`);
  assert.match(page.body, /<div id="root"><\/div>/);
  assert.equal(page.rendered, true);
  assert.match(page.theme, /^(dark|light)$/);
  assert.equal(page.type, 'text/html');
  assert.match(page.csp, /^default-src 'self';.*connect-src 'self' http:\/\/127\.0\.0\.1:8787/);
  assert.equal(page.bootCsp, null);
  assert.equal(page.bridge, 'object');
});

test('the policy blocks other hosts and lets the loopback cloud through', async () => {
  const outcome = await desktop.run(`
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.blockedURI));
    const attempt = (url) => fetch(url).then((r) => r.status, (e) => 'blocked');
    return Promise.all([attempt('http://127.0.0.1:8787/probe'), attempt('http://127.0.0.1:9/x'), attempt('https://example.com/x')])
      .then((statuses) => new Promise((r) => setTimeout(() => r({ statuses, violations }), 100)));`);
  assert.deepEqual(outcome.statuses, [200, 'blocked', 'blocked']);
  assert.equal(outcome.violations.length, 2);
  assert.deepEqual(cloudHits, ['/probe']);
});

test('bridge rejections reach the page and never leave a call pending', async () => {
  const answers = await desktop.run(`
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e }));
    return Promise.all([
      settle(window.__MARN__.invoke('no_such_command', {})),
      settle(window.__MARN__.invoke('plugin:updater|check', {})),
      settle(window.__MARN__.invoke('plugin:app|version', {})),
    ]);`);
  assert.deepEqual(answers[0], { error: 'command no_such_command not found' });
  assert.deepEqual(answers[1], { error: 'command plugin:updater|check not allowed' });
  assert.deepEqual(answers[2], { ok: '0.2.4' });
});

test('the sign-in callback reaches the page as marn://login', async () => {
  const port = await desktop.run(`
    window.__logins = [];
    const b = window.__MARN__;
    const handler = b.transformCallback((e) => window.__logins.push(e));
    return b.invoke('plugin:event|listen', { event: 'marn://login', target: { kind: 'Any' }, handler })
      .then(() => b.invoke('start_login_listener', {}));`);
  assert.ok(Number.isInteger(port) && port > 0 && port < 65536);

  assert.equal((await fetch(`http://127.0.0.1:${port}/favicon.ico`)).status, 404);
  const res = await fetch(`http://127.0.0.1:${port}/callback?code=a%2Bb+c&state=s%C3%A4&error=`);
  assert.equal(res.status, 200);
  assert.match(await res.text(), /Zurück zur App/);

  const logins = await waitFor(() => desktop.run('return window.__logins.length ? window.__logins : null'), 'marn://login');
  assert.equal(logins.length, 1);
  assert.equal(logins[0].event, 'marn://login');
  assert.deepEqual(logins[0].payload, { code: 'a+b c', state: 'sä', error: null });
});

test('on a desktop with animations off, the page asks for reduced motion and nothing on it moves', async () => {
  await desktop.navigate('marn://app/');
  await waitFor(() => desktop.run('return !!document.querySelector("#root > *")'), 'the first render');
  assert.equal(await desktop.run("return matchMedia('(prefers-reduced-motion: reduce)').matches"), true);
  assert.deepEqual(await moving(desktop), []);
});

test("a foreign page gets no bridge; the program's own page gets it back", async () => {
  await desktop.navigate('http://127.0.0.1:8787/foreign');
  const foreign = await desktop.run('return [document.title, typeof window.__MARN__]');
  assert.deepEqual(foreign, ['Foreign', 'undefined']);
  const refused = await desktop.run(`
    return window.webkit.messageHandlers.marn.postMessage(JSON.stringify({ cmd: 'plugin:app|version', args: {} }));`);
  assert.deepEqual(JSON.parse(refused), { ok: false, error: 'command not allowed from this page' });

  await desktop.navigate('marn://app/');
  assert.equal(await desktop.run('return typeof window.__MARN__'), 'object');
});

test('the window cannot be made smaller than 420 × 600', async () => {
  await desktop.setWindowRect({ width: 200, height: 200 });
  const rect = await waitFor(async () => {
    const r = await desktop.windowRect();
    return r.width >= 420 && r.height >= 600 ? r : null;
  }, 'the minimum size');
  assert.ok(rect.width >= 420 && rect.height >= 600, JSON.stringify(rect));
  await settled(desktop);
  const inner = await desktop.run('return [innerWidth, innerHeight]');
  assert.ok(inner[0] >= 420 && inner[1] >= 600, JSON.stringify(inner));
});

test('links for a new window open in the system browser, within the URL limit', async () => {
  await desktop.navigate('marn://app/');
  const clicks = await desktop.run(`
    const click = (href, target, init = {}) => {
      const a = document.createElement('a');
      a.href = href;
      if (target) a.target = target;
      a.textContent = 'x';
      document.body.append(a);
      const handled = !a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0, ...init }));
      a.remove();
      return handled;
    };
    return [
      click('https://example.com/blank', '_blank'),
      click('https://example.com/ctrl', '', { ctrlKey: true }),
      click('http://example.com/plain-http', '_blank'),
      click('https://example.com/alt', '_blank', { altKey: true }),
      click('/inside', '_blank'),
    ];`);
  // The last is a same-origin marn:// link: left to the webview.
  assert.deepEqual(clicks, [true, true, true, false, false]);
  await waitFor(() => browser.opened().length >= 2, 'the stand-in browser');
  const refused = await desktop.run("return window.__MARN__.invoke('plugin:opener|open_url', { url: 'http://example.com/x' }).then(() => 'opened', (e) => e)");
  assert.equal(refused, 'opening http://example.com/x is not allowed');
  assert.deepEqual(browser.opened().sort(), ['https://example.com/blank', 'https://example.com/ctrl']);
  assert.equal(await desktop.run('return location.href'), 'marn://app/');
});

test('zoom shortcuts leave the page at its size', async () => {
  await settled(desktop);
  const before = await desktop.run('return [innerWidth, innerHeight, devicePixelRatio]');
  const ctrl = '\uE009';
  await desktop.request('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keys',
        actions: ['+', '=', '-', '0'].flatMap((k) => [
          { type: 'keyDown', value: ctrl },
          { type: 'keyDown', value: k },
          { type: 'keyUp', value: k },
          { type: 'keyUp', value: ctrl },
        ]),
      },
    ],
  });
  await desktop.request('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'ctrl',
        actions: [
          { type: 'keyDown', value: ctrl },
          { type: 'pause', duration: 0 },
        ],
      },
      {
        type: 'wheel',
        id: 'wheel',
        actions: [
          { type: 'pause', duration: 0 },
          { type: 'scroll', x: 300, y: 300, deltaX: 0, deltaY: -500, origin: 'viewport' },
        ],
      },
    ],
  });
  await desktop.request('DELETE', '/actions');
  await settled(desktop);
  assert.deepEqual(await desktop.run('return [innerWidth, innerHeight, devicePixelRatio]'), before);
});
