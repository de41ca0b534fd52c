import { mkdirSync } from 'node:fs';
import { homedir } from 'node:os';
import path from 'node:path';
import { speechFromEnv } from './api/transcribe.ts';
import { buildApp } from './app.ts';
import { openDatabase } from './db.ts';
import { hubFromEnv, type HubSettings } from './domain/hub-relay.ts';

/** The dev cloud's folder in the user's data directory. */
function dataDir(): string {
  const dataHome = process.env.XDG_DATA_HOME || path.join(homedir(), '.local', 'share');
  return path.join(dataHome, 'ulvarion-marn-devcloud');
}

/** The data file lives in the data folder unless MARN_CLOUD_DB names another (or ":memory:"). */
function databaseLocation(): string {
  if (process.env.MARN_CLOUD_DB) return process.env.MARN_CLOUD_DB;
  mkdirSync(dataDir(), { recursive: true });
  return path.join(dataDir(), 'cloud.db');
}

const port = Number(process.env.MARN_CLOUD_PORT ?? 8787);
if (!Number.isInteger(port) || port < 1 || port > 65535) {
  console.error(`MARN_CLOUD_PORT must be a port number, not ${process.env.MARN_CLOUD_PORT}`);
  process.exit(2);
}

let hub: HubSettings | undefined;
try {
  hub = hubFromEnv();
} catch (error) {
  console.error((error as Error).message);
  process.exit(2);
}

const location = databaseLocation();
const db = openDatabase(location);
// The update server's releases, as `make update-release` writes them.
const releasesDir = process.env.MARN_RELEASES_DIR || path.join(dataDir(), 'releases');
// MARN_CLOUD_TEST=1 turns on the routes only tests use.
const app = buildApp({ db, releasesDir, speech: speechFromEnv(), hub, testRoutes: process.env.MARN_CLOUD_TEST === '1' });

try {
  await app.listen({ port, host: '127.0.0.1' });
  console.log(`Marn Cloud (dev) listens on http://127.0.0.1:${port} (data: ${location})`);
} catch (error) {
  console.error(`Marn Cloud (dev) could not start: ${(error as Error).message}`);
  process.exit(1);
}

async function stop(): Promise<void> {
  await app.close();
  db.close();
  process.exit(0);
}
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
