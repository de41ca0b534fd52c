// @ts-check
// The window's microphone: the program's own page records it for dictation. A driven window
// captures from WebKit's stand-in devices. Which page may capture what is decided by the shell's
// media policy (its unit tests hold every case); under WebDriver, WebKit's automation session
// answers capture requests itself, so refusals cannot be shown here.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startDesktop } from '../lib/desktop.mjs';

/** @type {import('../lib/desktop.mjs').Desktop} */
let desktop;

before(async () => {
  desktop = await startDesktop();
});
after(() => desktop?.close());

test("the program's own page records the microphone", async () => {
  await desktop.navigate('marn://app/');
  const outcome = await desktop.run(`
    return navigator.mediaDevices.getUserMedia({ audio: true }).then(
      (stream) => new Promise((resolve) => {
        const recorder = new MediaRecorder(stream, { audioBitsPerSecond: 64000 });
        const sizes = [];
        recorder.ondataavailable = (event) => sizes.push(event.data.size);
        recorder.onstop = () => {
          stream.getTracks().forEach((track) => track.stop());
          resolve({ tracks: stream.getAudioTracks().length, bytes: sizes.reduce((a, b) => a + b, 0), type: recorder.mimeType });
        };
        recorder.start(100);
        setTimeout(() => recorder.stop(), 600);
      }),
      (error) => ({ error: error.name }));`);
  assert.equal(outcome.error, undefined, `capture refused: ${outcome.error}`);
  assert.equal(outcome.tracks, 1);
  assert.ok(outcome.bytes > 0, `recorded ${outcome.bytes} bytes as ${outcome.type}`);
});
