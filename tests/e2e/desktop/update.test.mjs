// @ts-check
// A signed update end to end in the real window: the dev cloud offers a release from a folder, the
// banner shows it, a genuinely signed older build offered as newer and a download whose signature
// does not match both leave the installed file alone, and a good one replaces it and the program
// restarts into it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { otherClient, removeDir, startCloud, tempDir } from '../browser/harness.mjs';
import { programPath, startDesktop } from '../lib/desktop.mjs';
import { waitFor } from '../lib/net.mjs';
import { settled } from '../lib/settled.mjs';

const root = fileURLToPath(new URL('../../../', import.meta.url));
const OLD = '#!/bin/sh\necho old version\n';
/** @type {string} */
let dir;
/** @type {() => Promise<void>} */
let stopCloud;
/** @type {import('../lib/desktop.mjs').Desktop} */
let desktop;

/**
 * Offers `file` as `version`, signed with the key the test build trusts.
 * @param {string} file
 * @param {string} releases
 * @param {string} version
 */
function publish(file, releases, version) {
  execFileSync('bash', [path.join(root, 'scripts/publish-update.sh')], {
    env: {
      ...process.env,
      RELEASE_FILE: file,
      RELEASE_VERSION: version,
      RELEASE_NOTES: 'Calls start faster, and the chat list keeps its place when you come back to it.',
      RELEASE_BUNDLE: 'appimage',
      UPDATE_KEY: path.join(path.dirname(programPath), 'update-key', 'minisign.key'),
      RELEASES_DIR: releases,
    },
    stdio: 'ignore',
  });
}

/** An AppImage as the updater checks one (an x86-64 ELF program with the AppImage magic) that, run, writes `text` into $MARN_TEST_MARKER. */
/**
 * @param {string} file
 * @param {string} text
 */
function buildAppImage(file, text) {
  const source = `#include <stdio.h>
#include <stdlib.h>
int main(void) { FILE *f = fopen(getenv("MARN_TEST_MARKER"), "w"); return !f || fputs(${JSON.stringify(text)}, f) < 0 || fclose(f) != 0; }\n`;
  execFileSync('cc', ['-x', 'c', '-o', file, '-'], { input: source });
  const bytes = readFileSync(file);
  bytes.write('AI\x02', 8, 'latin1');
  writeFileSync(file, bytes);
}

const bannerText = () => desktop.run('return document.querySelector(".update-banner")?.textContent ?? null');

before(async () => {
  dir = await tempDir('update');
  stopCloud = await startCloud({ port: 8787, webRoot: path.join(root, 'web/dist'), releases: path.join(dir, 'releases') });
});
after(async () => {
  await desktop?.close();
  await stopCloud?.();
  await removeDir(dir);
});

test('an older build offered as newer and a bad signature never install; a good one replaces the AppImage and restarts into it', async () => {
  const installed = path.join(dir, 'Ulvarion_Marn-x86_64.AppImage');
  writeFileSync(installed, OLD);
  chmodSync(installed, 0o750);
  const marker = path.join(dir, 'restarted');
  const releases = path.join(dir, 'releases');
  // A genuinely signed old build, which the server offers as 0.3.0.
  const older = path.join(dir, 'old.AppImage');
  buildAppImage(older, 'old version started\n');
  publish(older, releases, '0.1.0');
  const manifestPath = path.join(releases, 'manifest.json');
  writeFileSync(manifestPath, JSON.stringify({ ...JSON.parse(readFileSync(manifestPath, 'utf8')), version: '0.3.0' }));

  const { token } = await otherClient('http://127.0.0.1:8787', 'ada@example.org');
  desktop = await startDesktop({ env: { APPIMAGE: installed, MARN_TEST_MARKER: marker } });
  await desktop.signIn(token);
  assert.equal(await bannerText(), null); // hidden until the first check, 15 s after the frame shows

  await waitFor(async () => (await bannerText())?.includes('Version 0.3.0 ist bereit.'), 'the offer', 30_000);
  await settled(desktop);
  const ready = await desktop.run(`
    const notes = document.querySelector('.update-notes');
    return { text: document.querySelector('.update-banner').textContent, role: document.querySelector('.update-banner').getAttribute('role'),
      title: notes.title, oneLine: notes.scrollWidth > notes.clientWidth && notes.getBoundingClientRect().height < 30 };`);
  assert.match(ready.text, /Calls start faster/);
  assert.match(ready.text, /Jetzt installieren.*Später/);
  assert.equal(ready.role, 'status');
  assert.match(ready.title, /keeps its place when you come back to it\.$/);
  assert.equal(ready.oneLine, true);

  // Every text the banner shows from here on, as the page draws it.
  await desktop.run(`
    window.bannerTexts = [];
    new MutationObserver(() => {
      const text = document.querySelector('.update-banner')?.textContent;
      if (text && window.bannerTexts.at(-1) !== text) window.bannerTexts.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
  await desktop.run('[...document.querySelectorAll(".update-banner button")].find((b) => b.textContent === "Jetzt installieren").click()');
  await waitFor(async () => (await bannerText())?.includes('Version 0.3.0 ließ sich nicht installieren.'), 'the failed state', 20_000);
  assert.equal((await desktop.run('return window.bannerTexts'))[0], 'Version 0.3.0 wird installiert, die App startet gleich neu.');
  assert.match(await bannerText(), /Erneut versuchen.*Später/);
  assert.equal(readFileSync(installed, 'utf8'), OLD);
  assert.equal(statSync(installed).mode & 0o777, 0o750);
  assert.equal(existsSync(marker), false);

  // The new version, when run, leaves a mark: that is the restart.
  const release = path.join(dir, 'new.AppImage');
  buildAppImage(release, 'new version started\n');
  publish(release, releases, '0.3.0');
  // The server's file no longer matches its signature.
  const served = path.join(releases, 'ulvarion-marn-0.3.0-x86_64.AppImage');
  const good = readFileSync(served);
  writeFileSync(served, '#!/bin/sh\necho evil\n');
  await desktop.run('window.bannerTexts = []');
  await desktop.run('[...document.querySelectorAll(".update-banner button")].find((b) => b.textContent === "Erneut versuchen").click()');
  const installing = 'Version 0.3.0 wird installiert, die App startet gleich neu.';
  await waitFor(
    async () => (await desktop.run('return window.bannerTexts')).includes(installing) && (await bannerText())?.includes('ließ sich nicht installieren.'),
    'the failed state again',
    20_000,
  );
  assert.match(await bannerText(), /Erneut versuchen.*Später/);
  assert.equal(readFileSync(installed, 'utf8'), OLD);
  assert.equal(statSync(installed).mode & 0o777, 0o750);

  // The server's file is the signed one again: trying again installs it and restarts.
  writeFileSync(served, good);
  // Clicked after the script has answered: the program may be gone before an answer could come.
  await desktop.run('setTimeout(() => [...document.querySelectorAll(".update-banner button")].find((b) => b.textContent === "Erneut versuchen").click())');
  // The mark's file exists a moment before its text is in it.
  await waitFor(() => existsSync(marker) && readFileSync(marker, 'utf8'), 'the restart into the new version', 20_000);
  assert.equal(readFileSync(marker, 'utf8'), 'new version started\n');
  assert.deepEqual(readFileSync(installed), good);
  assert.equal(statSync(installed).mode & 0o777, 0o750);
});
