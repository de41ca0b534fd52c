// @ts-check
// Rich messages, finding them, and being told when a bot waits, in the browser version:
// Markdown drawn safely in both looks and languages and the narrow layout, the palette's
// message results and the jump to a message, and a system notification for an approval
// that arrives while the tab is in the background.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { axeFindings } from '../lib/axe.mjs';
import { saveShot } from '../lib/shots.mjs';
import { otherClient, signedInBrowserVersion } from './harness.mjs';

const EMAIL = 'ada.lovelace@example.org';
const WIDE = { width: 1280, height: 900 };
const NARROW = { width: 390, height: 844 };
/** @typedef {{ width: number, height: number }} Viewport */
/**
 * The page's window with the notifications it raised, each with a click as the person's.
 * @typedef {Window & typeof globalThis & { raised: { title: string, body: string, click(): void }[] }} Raising
 */
const SERIOUS = ['serious', 'critical'];

// Every construct once, a mention in bold and in a link, and what must never run.
const RICH = [
  '## Stand der Tests',
  'Die **Integrationstests** laufen, die _Einheitstests_ auch; `npm test` braucht 40 s. Frag **@nova** oder [schau mit @nova nach](https://example.org/ci).',
  '- Build grün\n- Lint grün\n  - Biome\n  - clang-format',
  '1. Branch holen\n2. `make test`',
  '> Viele Grüße vom Release-Team',
  '```sh\nnpm --prefix web test -- chat/markdown.test.tsx --reporter=verbose --coverage --run-with-a-very-long-line-that-scrolls-sideways\n```',
  '<script>window.ran = 1</script> <img src=x onerror="window.ran = 2"> [weg](javascript:window.ran=3) <!-- versteckt -->',
].join('\n\n');

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {string} */
let cloudUrl;
/** @type {import('playwright-core').Page} */
let page;
/** @type {import('./harness.mjs').OtherClient} */
let ada;
/** @type {string} */
let chatId;

before(async () => {
  app = await signedInBrowserVersion({
    email: EMAIL,
    viewport: WIDE,
    // Records every system notification the page raises, and lets the test click it.
    prepare: async ({ browser, cloudUrl }) => {
      await browser.page.addInitScript(() => {
        const win = /** @type {Raising} */ (window);
        const System = win.Notification;
        win.raised = [];
        win.Notification = class extends System {
          /**
           * @param {string} title
           * @param {NotificationOptions} [options]
           */
          constructor(title, options) {
            super(title, options);
            win.raised.push({ title, body: options?.body ?? '', click: () => this.onclick?.(new Event('click')) });
          }
        };
      });
      await browser.context.grantPermissions(['notifications'], { origin: cloudUrl });
    },
  });
  ({ cloudUrl } = app);
  ({ page } = app.browser);
  ada = await otherClient(cloudUrl, EMAIL);
  const nova = (await ada.bootstrap()).bots.find((b) => b.name === 'Nova');
  chatId = ada.chats.find((c) => c.kind === 'bot' && c.members.includes(nova.id)).id;
});

after(() => app?.close());

const rows = () => page.locator('.message-list article.message');
// The bot's answer quotes the message's first line; only the message itself holds the code block.
const rich = () => rows().filter({ has: page.locator('.md-code') });

/** Waits until no bot is writing any more, so the chat holds still. */
async function quiet() {
  await page.locator('.working-line .working-bot').waitFor({ state: 'detached' });
  await page.locator('.message-list .writing').waitFor({ state: 'detached' });
}

test('a message in Markdown is drawn as formatted text, with nothing in it that runs', async () => {
  await ada.send(chatId, RICH);
  await page.goto(`${cloudUrl}/chat/${chatId}`);
  await rich().waitFor();
  await quiet();
  const drawn = await rich().evaluate((row) => ({
    heading: row.querySelector('.md-heading strong')?.textContent,
    bold: [...row.querySelectorAll('.message-text strong')].map((b) => b.textContent),
    lists: [...row.querySelectorAll('ul, ol')].map((l) => l.tagName + l.children.length),
    quote: row.querySelector('blockquote')?.textContent,
    link: [row.querySelector('a')?.getAttribute('href'), row.querySelector('a')?.title, row.querySelector('a .mention')?.textContent],
    code: (row.querySelector('.md-code pre')?.scrollWidth ?? 0) > (row.querySelector('.md-code pre')?.clientWidth ?? 0),
    codeFont: getComputedStyle(/** @type {Element} */ (row.querySelector('.md-code code'))).fontFamily,
    danger: row.querySelectorAll('script, img, iframe, [onerror], a[href^="javascript"]').length,
    ran: Reflect.get(window, 'ran') ?? null,
  }));
  assert.deepEqual(drawn, {
    heading: 'Stand der Tests',
    bold: ['Stand der Tests', 'Integrationstests', 'Nova'],
    lists: ['UL2', 'UL2', 'OL2'],
    quote: 'Viele Grüße vom Release-Team',
    link: ['https://example.org/ci', 'https://example.org/ci', 'Nova'],
    code: true,
    codeFont: '"Geist Mono Variable", ui-monospace, monospace',
    danger: 0,
    ran: null,
  });
  // A line that opens with markup is a block of markup: all of it shows as the text it is.
  assert.ok((await rich().textContent())?.endsWith(RICH.split('\n\n').at(-1) ?? ''));

  await app.browser.context.grantPermissions(['notifications', 'clipboard-read', 'clipboard-write'], { origin: cloudUrl });
  await rich().getByRole('button', { name: 'Kopieren', exact: true }).click();
  await rich().getByRole('button', { name: 'Kopiert' }).waitFor();
  assert.match(await page.evaluate(() => navigator.clipboard.readText()), /^npm --prefix web test/);
});

test('a chat full of Markdown, in both looks and languages and narrow: pictures, and no serious accessibility findings', async () => {
  /** @type {[string, string, Viewport][]} */
  const looks = [
    ['light', 'de', WIDE],
    ['dark', 'en', WIDE],
    ['dark', 'de', NARROW],
    ['light', 'en', NARROW],
  ];
  for (const [theme, lang, size] of looks) {
    await page.setViewportSize(size);
    await page.goto(`${cloudUrl}/chat/${chatId}?theme=${theme}&lang=${lang}`);
    await rich().waitFor();
    await quiet();
    await rich().scrollIntoViewIfNeeded();
    const name = `rich-chat-${theme}-${lang}-${size.width}`;
    assert.deepEqual(await axeFindings(page, SERIOUS), [], name);
    await saveShot(page, name);
  }
  await page.setViewportSize(WIDE);
});

test('the palette finds a message by a word without its umlauts and opens the chat at it', async () => {
  await page.goto(`${cloudUrl}/?lang=de&theme=light`);
  await page.getByRole('heading', { level: 1 }).waitFor();
  await page.keyboard.press('Control+K');
  await page.getByRole('combobox').fill('grusse vom');
  const found = page.getByRole('option').filter({ has: page.locator('mark') });
  await found.first().waitFor();
  assert.equal(await found.first().locator('mark').textContent(), 'Grüße vom');
  assert.match((await found.first().textContent()) ?? '', /Ada Lovelace/);
  assert.deepEqual(await axeFindings(page, SERIOUS), [], 'palette with messages');
  await saveShot(page, 'palette-messages-light-de');
  for (const [theme, lang, size, query] of /** @type {[string, string, Viewport, string][]} */ ([
    ['dark', 'en', WIDE, 'release-team'],
    ['dark', 'de', NARROW, 'einheitstests'],
  ])) {
    await page.setViewportSize(size);
    await page.goto(`${cloudUrl}/?lang=${lang}&theme=${theme}`);
    await page.getByRole('heading', { level: 1 }).waitFor();
    await page.keyboard.press('Control+K');
    await page.getByRole('combobox').fill(query);
    await page.getByRole('option').locator('mark').first().waitFor();
    await saveShot(page, `palette-messages-${theme}-${lang}-${size.width}`);
  }
  await page.setViewportSize(WIDE);
  await page
    .getByRole('option')
    .filter({ has: page.locator('mark') })
    .first()
    .click();
  await page.waitForURL((url) => url.pathname === `/chat/${chatId}` && url.search === '');
  await rich().and(page.locator('.marked')).waitFor();
  const inView = await rich().evaluate((row) => {
    const box = row.getBoundingClientRect();
    const scroller = /** @type {Element} */ (row.closest('.message-scroll')).getBoundingClientRect();
    return box.bottom > scroller.top && box.top < scroller.bottom;
  });
  assert.ok(inView, 'the found message is in view');
});

test('with notifications on, an approval that arrives while the tab is in the background raises one; a click opens the chat at it', async () => {
  await page.goto(`${cloudUrl}/settings?lang=de`);
  const toggle = page.getByRole('switch', { name: 'Benachrichtigungen' });
  assert.equal(await toggle.getAttribute('aria-checked'), 'false');
  await toggle.click();
  await page.waitForFunction(() => localStorage.getItem('marn.notify') === 'on');
  assert.equal(await page.title(), 'Ulvarion Marn');

  // Another tab in front: this one loses the focus, as when the person works elsewhere.
  const cdp = await app.browser.context.newCDPSession(page);
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
  const elsewhere = await app.browser.context.newPage();
  await elsewhere.bringToFront();
  await page.waitForFunction(() => !document.hasFocus());

  await ada.send(chatId, 'Bitte lösch den alten Branch');
  await page.waitForFunction(() => /** @type {Raising} */ (window).raised.length === 1);
  assert.deepEqual(await page.evaluate(() => /** @type {Raising} */ (window).raised.map((n) => [n.title, n.body])), [
    ['Nova braucht deine Freigabe', 'Änderung freigeben'],
  ]);
  await page.waitForFunction(() => document.title === '(1) Ulvarion Marn');

  await page.evaluate(() => /** @type {Raising} */ (window).raised[0].click());
  await page.waitForURL((url) => url.pathname === `/chat/${chatId}`);
  await page.getByRole('button', { name: 'Freigeben' }).waitFor();
  await page.locator('.message.marked').filter({ hasText: 'Änderung freigeben' }).waitFor();

  await elsewhere.close();
  await page.bringToFront();
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await cdp.detach();
  await page.getByRole('button', { name: 'Freigeben' }).click();
  await page.waitForFunction(() => document.title === 'Ulvarion Marn');
  assert.equal(await page.evaluate(() => /** @type {Raising} */ (window).raised.length), 1);
});
