// @ts-check
// Dictation in the browser version by recording: Chromium's stand-in microphone, the dev cloud's
// transcription, and a stand-in speech provider; the text lands in the draft.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { settled } from '../lib/settled.mjs';
import { startSpeechProvider } from '../lib/speech-provider.mjs';
import { callAsPage, signedInBrowserVersion } from './harness.mjs';

const SPOKEN = '  Bitte ruf   die Druckerei an ';
/** @type {Awaited<ReturnType<typeof import('../lib/speech-provider.mjs').startSpeechProvider>>} */
let provider;
/** @type {import('./harness.mjs').BrowserVersion} */
let app;

before(async () => {
  provider = await startSpeechProvider(SPOKEN);
  // The dev cloud child takes the provider's address from the environment.
  process.env.MARN_SPEECH_URL = provider.url;
  app = await signedInBrowserVersion({
    browserArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'],
    // A browser without its own recognizer: dictation records and the cloud transcribes.
    prepare: ({ browser }) =>
      browser.page.addInitScript(() => {
        const recognizers = /** @type {{ SpeechRecognition?: unknown, webkitSpeechRecognition?: unknown }} */ (window);
        delete recognizers.SpeechRecognition;
        delete recognizers.webkitSpeechRecognition;
      }),
  });
  const { page } = app.browser;
  // The workspace's own key, stored as the AI keys settings store it.
  await callAsPage(page, app.cloudUrl, 'PUT', '/api/keys/openai', { key: 'sk-test-e2e-speech-7788' });
});

after(async () => {
  await app?.close();
  await provider?.close();
});

test('recording, then sending it: the transcript lands in the draft after what was typed', async () => {
  const { page } = app.browser;
  await page.getByRole('complementary').getByRole('link', { name: /Nova/ }).click();
  const composer = page.getByRole('textbox', { name: /^Nachricht an/ });
  await composer.fill('Notiz:');
  const button = page.getByRole('button', { name: 'Diktieren' });
  await button.click();
  const stop = page.getByRole('button', { name: 'Diktat beenden' });
  await stop.waitFor();
  assert.equal(await stop.getAttribute('aria-pressed'), 'true');
  // The status counts the recording's seconds.
  await page.getByRole('status').filter({ hasText: '00:01' }).waitFor();
  await stop.press('Escape');
  await page.waitForFunction(
    () => /** @type {HTMLTextAreaElement | null} */ (document.querySelector('.composer textarea'))?.value === 'Notiz: Bitte ruf die Druckerei an',
  );
  await page.getByRole('button', { name: 'Diktieren' }).waitFor();
  assert.equal(provider.received.length, 1);
  const [sent] = provider.received;
  assert.equal(sent.authorization, 'Bearer sk-test-e2e-speech-7788');
  assert.equal(sent.language, 'de');
  assert.match(sent.type ?? '', /^audio\/webm$/);
  assert.ok((sent.size ?? 0) > 1000, `a recording of ${sent.size} bytes`);
  await settled(page);
});

test('changing the chat while recording sends nothing', async () => {
  const { page } = app.browser;
  await page.getByRole('button', { name: 'Diktieren' }).click();
  await page.getByRole('status').filter({ hasText: '00:01' }).waitFor();
  await page.getByRole('complementary').getByRole('link', { name: /Ada/ }).click();
  await page.getByRole('heading', { level: 1, name: 'Ada' }).waitFor();
  await page.getByRole('button', { name: 'Diktieren' }).waitFor();
  assert.equal(await page.getByRole('textbox', { name: /^Nachricht an/ }).inputValue(), '');
  assert.equal(provider.received.length, 1);
});
