// The update server of the desktop program: a folder of releases (its `manifest.json` and the
// files it names), as `make update-release` writes it. Without a folder, or without a release
// newer than the asking program's, there is no update (204).
import { createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { Compile } from 'typebox/compile';
import { NoUpdate, ReleaseFolder, UpdateManifest, UpdateQuery } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { notFound } from '../http/errors.ts';

const readRelease = Compile(ReleaseFolder);
const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;

/** The folder's release, or nothing when it has none; a broken manifest is a fault of the folder. */
function currentRelease(folder: string): ReleaseFolder | undefined {
  const manifest = path.join(folder, 'manifest.json');
  if (!existsSync(manifest)) return undefined;
  const release: unknown = JSON.parse(readFileSync(manifest, 'utf8'));
  if (!readRelease.Check(release)) throw new Error(`${manifest} is not a release manifest`);
  return release;
}

export function updateRoutes(app: App, releasesDir: string | undefined): void {
  app.get('/updates/:target/:arch/:version', { schema: { params: UpdateQuery, response: { 200: UpdateManifest, 204: NoUpdate } } }, async (request, reply) => {
    const { target, arch, version } = request.params;
    const release = releasesDir && target === 'linux' && arch === 'x86_64' ? currentRelease(releasesDir) : undefined;
    if (!release || release.version === version) return reply.code(204).send(null);
    const origin = `${request.protocol}://${request.host}`;
    const platforms = Object.fromEntries(
      Object.entries(release.platforms).map(([key, { file, signature }]) => [key, { url: `${origin}/updates/files/${file}`, signature }]),
    );
    return { version: release.version, notes: release.notes, pub_date: release.pub_date, platforms };
  });

  app.get('/updates/files/:name', async (request, reply) => {
    const { name } = request.params as { name: string };
    const file = releasesDir && FILE_NAME.test(name) ? path.join(releasesDir, name) : undefined;
    if (!file || name === 'manifest.json' || !existsSync(file) || !statSync(file).isFile()) throw notFound('file');
    return reply.type('application/octet-stream').header('content-length', statSync(file).size).send(createReadStream(file));
  });
}
