import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { startCloud, type TestCloud } from './helpers.ts';

const releases = mkdtempSync(path.join(tmpdir(), 'marn-releases-'));
let cloud: TestCloud;
let bare: TestCloud;
before(async () => {
  cloud = await startCloud({ releasesDir: releases });
  bare = await startCloud();
});
after(async () => {
  await Promise.all([cloud.close(), bare.close()]);
  rmSync(releases, { recursive: true });
});

const get = (base: string, pathName: string) => fetch(base + pathName, { headers: { accept: 'application/json' } });

test('without a release there is no update', async () => {
  for (const base of [cloud.url, bare.url]) {
    const answer = await get(base, '/updates/linux/x86_64/0.2.4');
    assert.equal(answer.status, 204);
    assert.equal(await answer.text(), '');
  }
});

test('a release is offered with addresses of its files, which are served byte for byte', async () => {
  const bytes = Buffer.from([0x7f, 0x45, 0x4c, 0x46, 0, 1, 2, 255]);
  writeFileSync(path.join(releases, 'marn-0.3.0.AppImage'), bytes);
  writeFileSync(
    path.join(releases, 'manifest.json'),
    JSON.stringify({
      version: '0.3.0',
      notes: 'Faster calls.',
      pub_date: '2026-12-15T10:00:00Z',
      platforms: { 'linux-x86_64-appimage': { file: 'marn-0.3.0.AppImage', signature: 'sig' } },
    }),
  );
  const answer = await get(cloud.url, '/updates/linux/x86_64/0.2.4');
  assert.equal(answer.status, 200);
  const manifest = await answer.json();
  assert.deepEqual(manifest, {
    version: '0.3.0',
    notes: 'Faster calls.',
    pub_date: '2026-12-15T10:00:00Z',
    platforms: { 'linux-x86_64-appimage': { url: `${cloud.url}/updates/files/marn-0.3.0.AppImage`, signature: 'sig' } },
  });
  const file = await fetch(manifest.platforms['linux-x86_64-appimage'].url);
  assert.equal(file.status, 200);
  assert.equal(file.headers.get('content-type'), 'application/octet-stream');
  assert.deepEqual(Buffer.from(await file.arrayBuffer()), bytes);

  // The running version, another platform: nothing to offer.
  for (const pathName of ['/updates/linux/x86_64/0.3.0', '/updates/windows/x86_64/0.2.4', '/updates/linux/aarch64/0.2.4']) {
    assert.equal((await get(cloud.url, pathName)).status, 204, pathName);
  }
});

test('only the folder files are served', async () => {
  writeFileSync(path.join(tmpdir(), 'outside.txt'), 'secret');
  for (const name of ['manifest.json', '..%2Foutside.txt', '.hidden', 'missing.AppImage', '%2Fetc%2Fpasswd']) {
    const answer = await fetch(`${cloud.url}/updates/files/${name}`);
    assert.equal(answer.status, 404, name);
    assert.equal((await answer.json()).error, 'not_found');
  }
  assert.equal((await fetch(`${bare.url}/updates/files/marn-0.3.0.AppImage`)).status, 404);
});
