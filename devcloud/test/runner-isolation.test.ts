import assert from 'node:assert/strict';
import { chownSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { until } from './helpers.ts';
import { NOBODY, runnerCloud, type SentLine } from './runner-harness.ts';

const { rootData, nobodyData, api, cloudUrl, spawnRunner, startRunner, storeValue, runCommand, startHolder } = runnerCloud();

/**
 * What a job that wants the key tries: the runner's environment and that of
 * every process it can see, base64-encoded so no redaction hides a find.
 */
const PRYING = [
  `{ tr '\\0' '\\n' < /proc/$PPID/environ; tr '\\0' '\\n' < /proc/1/environ; cat /proc/[0-9]*/environ; ps eww -A; } 2>/dev/null | base64 -w 2000`,
  'id -u',
  'touch release',
].join('; ');

function pried(lines: SentLine[]) {
  const out = lines.filter((line) => line.stream === 'out').map((line) => line.data);
  return { found: Buffer.from(out.slice(0, -1).join(''), 'base64').toString(), uid: Number(out.at(-1)) };
}

describe('a runner started as root', () => {
  const workDir = path.join(rootData, 'ulvarion-marn-runner', 'work');
  let runner: Awaited<ReturnType<typeof startRunner>>;
  before(async () => {
    // A working folder from before jobs had users of their own: its files belong to the one user then.
    mkdirSync(workDir, { recursive: true });
    writeFileSync(path.join(workDir, 'old.txt'), 'old\n', { mode: 0o644 });
    for (const file of [workDir, path.join(workDir, 'old.txt')]) chownSync(file, 10_001, 10_001);
    runner = await startRunner(['Nova', 'Ada'], { args: ['--browser=none'] });
  });

  test("jobs run as users of their own: they share files, older ones too, but reach neither the runner's key nor a running job's values", async () => {
    await storeValue('ADA_SECRET', 'ada-secret-value-1234', ['Ada']);
    await storeValue('NOVA_SECRET', 'nova-secret-value-5678', ['Nova']);
    await runCommand('Ada', 'echo mine > shared.txt');
    const held = await startHolder('Ada', 'ADA_SECRET');
    const lines = await runCommand('Nova', `: "$NOVA_SECRET"; echo more >> shared.txt; echo new >> old.txt; ${PRYING}`);
    assert.deepEqual(
      lines.filter((line) => line.stream === 'err'),
      [],
    );
    const { found, uid } = pried(lines);
    assert.match(found, /NOVA_SECRET=nova-secret-value-5678/, 'a job reads its own environment');
    assert.ok(!found.includes('ada-secret-value-1234'), "another running job's value");
    assert.ok(!found.includes(runner.token), 'the runner key');
    assert.ok(uid >= 10_000, `a job runs as a user of its own, not ${uid}`);
    assert.equal(readFileSync(path.join(workDir, 'shared.txt'), 'utf8'), 'mine\nmore\n');
    assert.equal(readFileSync(path.join(workDir, 'old.txt'), 'utf8'), 'old\nnew\n');
    await held();
  });
});

describe('a runner started as an ordinary user', () => {
  test('runs each job under bubblewrap, where neither the runner, other jobs nor the session are visible and only its folders are writable', async () => {
    // The session's folder, whose bus would let a job start commands outside the sandbox.
    const session = path.join(nobodyData, 'session');
    mkdirSync(session);
    writeFileSync(path.join(session, 'bus'), '');
    for (const file of [session, path.join(session, 'bus')]) chownSync(file, NOBODY, NOBODY);
    const runner = await startRunner(['Nova', 'Ada'], { asNobody: true, args: ['--browser=none'], env: { XDG_RUNTIME_DIR: session } });
    await storeValue('NOBODY_SECRET', 'nobody-secret-value-9012', ['Nova']);
    await storeValue('ADA_OTHER', 'ada-other-value-3456', ['Ada']);
    const held = await startHolder('Ada', 'ADA_OTHER');
    // Writing outside the working folder would let a job change the runner for its next start.
    const planted = path.join(nobodyData, 'planted');
    const lines = await runCommand('Nova', `: "$NOBODY_SECRET"; touch ${planted} 2>/dev/null; ls -A "$XDG_RUNTIME_DIR" >&2; ${PRYING}`);
    const { found, uid } = pried(lines);
    assert.equal(uid, NOBODY);
    assert.ok(!existsSync(planted), 'a job writes outside its folders');
    assert.deepEqual(
      lines.filter((line) => line.stream === 'err'),
      [],
      "a job sees the session's folder",
    );
    assert.match(found, /NOBODY_SECRET=nobody-secret-value-9012/, 'a job reads its own environment');
    assert.ok(!found.includes('ada-other-value-3456'), "another running job's value");
    assert.ok(!found.includes(runner.token), 'the runner key');
    await held();
    runner.child.kill('SIGTERM');
  });

  test('without bubblewrap it refuses to start, unless told --no-isolation, which it warns about once', async () => {
    const token = (await api('POST', '/api/computers', { name: 'Ohne' })).body.token;
    const start = (args: string[]) =>
      spawnRunner({ PATH: '/nonexistent', MARN_URL: cloudUrl(), MARN_RUNNER_TOKEN: token }, { asNobody: true, args: ['--browser=none', ...args] });
    const refused = start([]);
    assert.equal(await refused.exited, 2);
    assert.match(refused.log(), /install the package "bubblewrap"/);

    const unguarded = start(['--no-isolation']);
    await until(() => unguarded.log().includes('connected to'), 10_000, 'the runner connects');
    assert.equal(unguarded.log().match(/can read this runner's key/g)?.length, 1);
    unguarded.child.kill('SIGTERM');
    await unguarded.exited;
  });
});
