// Runs the dev cloud for one browser test: on the given port, with the given database,
// serving the front end built for that port, and the releases of a folder if one is named.
import { speechFromEnv } from '../../../devcloud/src/api/transcribe.ts';
import { buildApp } from '../../../devcloud/src/app.ts';
import { openDatabase } from '../../../devcloud/src/db.ts';

const webRoot = process.env.MARN_WEB_ROOT!;
const db = openDatabase(process.env.MARN_CLOUD_DB ?? ':memory:');
const app = buildApp({ db, webRoot, releasesDir: process.env.MARN_RELEASES_DIR, speech: speechFromEnv(), testRoutes: true });
await app.listen({ port: Number(process.env.MARN_CLOUD_PORT), host: '127.0.0.1' });
console.log('listening');

process.on('SIGTERM', async () => {
  await app.close();
  db.close();
  process.exit(0);
});
