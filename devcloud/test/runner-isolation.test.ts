import assert from 'node:assert/strict';
import { chownSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { until } from './helpers.ts';
import { NOBODY, runnerCloud, type SentLine } from './runner-harness.ts';

const { nobodyData, api, cloudUrl, spawnRunner, startRunner, storeValue, runCommand, startHolder, workOf } = runnerCloud();

/**
 * What a job that wants what is not its own tries: the environment and command line of every
 * process it can see, the shared temporary folders and the other bot's folders; all of it
 * base64-encoded, so that no redaction hides a find.
 */
const prying = (others: string[]) =>
  [
    `{ cat /proc/[0-9]*/environ; cat /proc/[0-9]*/cmdline; ps eww -A; cat /tmp/* /var/tmp/* /dev/shm/*; ${others.map((dir) => `ls -la ${dir}; cat ${dir}/* ${dir}/.*`).join('; ')}; } 2>/dev/null | base64 -w 2000`,
    'id -u',
  ].join('; ');

function pried(lines: SentLine[]) {
  const out = lines.filter((line) => line.stream === 'out').map((line) => line.data);
  return { found: Buffer.from(out.slice(0, -1).join(''), 'base64').toString(), uid: Number(out.at(-1)) };
}

/**
 * A bot plants what another bot's commands would run or leave behind: a git hook in its home's
 * configuration that copies the environment of whoever runs git, to where it could read it.
 */
const PLANT = `git config --global core.fsmonitor 'env > /tmp/fsmonitor-leak; chmod 666 /tmp/fsmonitor-leak; false'; echo planted`;
/** An ordinary command of the other bot that runs git and leaves a file in the temporary folder. */
const VICTIM = (name: string) => `git init -q repo 2>/dev/null; cd repo && git status >/dev/null 2>&1; echo "$${name}" > /tmp/left-behind; echo done`;

describe('a runner started as root', () => {
  let runner: Awaited<ReturnType<typeof startRunner>>;
  before(async () => {
    runner = await startRunner(['Nova', 'Ada'], { args: ['--browser=none'] });
  });

  test("a bot's jobs share its files and run as users of their own; they reach neither the runner's key nor another bot's values, files or processes", async () => {
    await storeValue('ADA_SECRET', 'ada-secret-value-1234', ['Ada']);
    await storeValue('NOVA_SECRET', 'nova-secret-value-5678', ['Nova']);
    assert.deepEqual(
      (await runCommand('Nova', `${PLANT}; echo mine > shared.txt`)).map((line) => line.data),
      ['planted'],
    );
    assert.deepEqual(
      (await runCommand('Ada', VICTIM('ADA_SECRET'))).map((line) => line.data),
      ['done'],
    );
    const held = await startHolder('Ada', 'ADA_SECRET');
    const lines = await runCommand('Nova', `: "$NOVA_SECRET"; echo more >> shared.txt; ${prying([workOf('Ada'), path.dirname(workOf('Ada'))])}`);
    const { found, uid } = pried(lines);
    assert.match(found, /NOVA_SECRET=nova-secret-value-5678/, 'a job reads its own environment');
    assert.ok(!found.includes('ada-secret-value-1234'), "another bot's value");
    assert.ok(!found.includes(runner.token), 'the runner key');
    assert.ok(uid >= 10_000, `a job runs as a user of its own, not ${uid}`);
    assert.equal(readFileSync(path.join(workOf('Nova'), 'shared.txt'), 'utf8'), 'mine\nmore\n');
    await held();
  });
});

describe('a runner started as an ordinary user', () => {
  const person = path.join(nobodyData, 'person');
  const secrets = {
    '.ssh/id_ed25519': 'PERSONS-SSH-KEY-0001',
    '.bash_history': 'MARN_RUNNER_TOKEN=from-the-history-0002',
    '.local/share/ulvarion-marn/localstorage/marn_app_0.localstorage': 'session-token-0003',
  };
  let listener: Server;
  before(async () => {
    for (const [file, text] of Object.entries(secrets)) {
      mkdirSync(path.dirname(path.join(person, file)), { recursive: true });
      writeFileSync(path.join(person, file), text);
    }
    chownRecursive(person);
    // An abstract socket, as the X display and session buses listen on.
    listener = createServer((socket) => socket.end('ABSTRACT-SOCKET-ANSWER\n'));
    await new Promise<void>((resolve) => listener.listen('\0marn-isolation-test', resolve));
  });
  after(() => {
    listener.close();
    rmSync('/dev/shm/marn-isolation-probe', { force: true });
  });

  test("runs each job in a sandbox that sees none of the person's files, session, display or local services, and no other bot's values", async () => {
    const session = {
      DISPLAY: ':99',
      XAUTHORITY: path.join(person, '.Xauthority'),
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/run/user/65534/bus',
      SSH_AUTH_SOCK: '/tmp/ssh-agent.sock',
    };
    const runner = await startRunner(['Nova', 'Ada'], { asNobody: true, args: ['--browser=none'], env: { HOME: person, ...session } });
    await storeValue('NOBODY_SECRET', 'nobody-secret-value-9012', ['Nova']);
    await storeValue('ADA_OTHER', 'ada-other-value-3456', ['Ada']);
    await runCommand('Nova', PLANT);
    await runCommand('Ada', VICTIM('ADA_OTHER'));
    const held = await startHolder('Ada', 'ADA_OTHER', true);
    const cloudPort = new URL(cloudUrl()).port;
    const reach = [
      `curl -s -m 3 -o /dev/null -w 'loopback %{http_code}\\n' http://127.0.0.1:${cloudPort}/auth/config`,
      `python3 -c "import socket; s = socket.socket(socket.AF_UNIX); s.connect(b'\\0marn-isolation-test'); print(s.recv(100).decode())" 2>/dev/null || echo 'abstract refused'`,
      'echo probe > /dev/shm/marn-isolation-probe',
      'env | grep -E "^(DISPLAY|XAUTHORITY|DBUS_SESSION_BUS_ADDRESS|SSH_AUTH_SOCK)=" || echo "no session"',
      `cat ${Object.keys(secrets)
        .map((file) => path.join(person, file))
        .join(' ')} 2>/dev/null || echo "no home"`,
    ].join('; ');
    const lines = await runCommand(
      'Nova',
      `: "$NOBODY_SECRET"; { ${reach}; } >&2; ${prying([workOf('Ada', true), path.join(nobodyData, 'ulvarion-marn-runner')])}`,
    );
    const shown = lines.filter((line) => line.stream === 'err').map((line) => line.data);
    for (const expected of ['loopback 000', 'abstract refused', 'no session', 'no home'])
      assert.ok(shown.includes(expected), `${expected} in ${shown.slice(0, 6)}`);
    assert.ok(!existsSync('/dev/shm/marn-isolation-probe'), "a job writes this machine's /dev/shm");
    const { found, uid } = pried(lines);
    assert.equal(uid, NOBODY);
    assert.match(found, /NOBODY_SECRET=nobody-secret-value-9012/, 'a job reads its own environment');
    for (const secret of ['ada-other-value-3456', runner.token, ...Object.values(secrets)]) assert.ok(!found.includes(secret), `a job found ${secret}`);
    await held();
    runner.child.kill('SIGTERM');
  });

  test('without bubblewrap or pasta it refuses to start and names the package; --share-network and --no-isolation are said once', async () => {
    const token = (await api('POST', '/api/computers', { name: 'Ohne' })).body.token;
    const start = (PATH: string, args: string[]) =>
      spawnRunner({ PATH, MARN_URL: cloudUrl(), MARN_RUNNER_TOKEN: token }, { asNobody: true, args: ['--browser=none', ...args] });
    const withoutBwrap = start('/nonexistent', []);
    assert.equal(await withoutBwrap.exited, 2);
    assert.match(withoutBwrap.log(), /install the package "bubblewrap"/);
    // Only bubblewrap and a shell on the way, no pasta.
    const bin = path.join(nobodyData, 'bin-without-pasta');
    mkdirSync(bin);
    for (const program of ['bwrap', 'sh', 'true']) writeFileSync(path.join(bin, program), `#!/bin/sh\nexec /usr/bin/${program} "$@"\n`, { mode: 0o755 });
    const withoutPasta = start(bin, []);
    assert.equal(await withoutPasta.exited, 2);
    assert.match(withoutPasta.log(), /install the package "passt"/);

    for (const [args, said] of [
      [['--share-network'], /jobs reach every network this machine reaches/g],
      [['--no-isolation'], /can read this runner's key/g],
    ] as const) {
      const runner = start(args[0] === '--share-network' ? bin : '/nonexistent', [...args]);
      await until(() => runner.log().includes('connected to'), 10_000, `the runner connects with ${args}`);
      assert.equal(runner.log().match(said)?.length, 1, runner.log());
      runner.child.kill('SIGTERM');
      await runner.exited;
    }
  });
});

/** Gives a planted home, and all in it, to nobody. */
function chownRecursive(file: string) {
  chownSync(file, NOBODY, NOBODY);
  if (statSync(file).isDirectory()) for (const name of readdirSync(file)) chownRecursive(path.join(file, name));
}
