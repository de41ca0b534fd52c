// @ts-check
// Ulvarion Marn runner: turns this machine into a computer of a Marn Cloud workspace.
//
// It dials out to the cloud with the computer's key (nothing dials in), reports
// the machine, waits for jobs, runs each command in its working folder under a
// time limit and streams the output back line by line on one long-lived upload.
// When the cloud cannot be reached it tries again with a growing pause. It stops
// for good when the cloud refuses the key (the computer was removed or got a new
// key).
//
// No job can reach the key, another bot's values or files, or the person's files
// and session: each bot's jobs get their own working folder, home and temporary
// folder, and run in a sandbox where the machine allows one (see isolation.mjs);
// started as root, each job also runs as a user of its own from a pool. Vault
// values are blacked out of the output here already, on the raw bytes, before
// lines are split or cut.
//
// It also drives a headless Chromium for the bots and for people who take it
// over: the browser found on PATH, or the one named with --browser=PATH
// (--browser=none for none). While someone watches it (the cloud says so), it
// streams the page as JPEG pictures whenever the page changes; while nobody
// does, it takes no pictures and only tells the cloud the address after each
// action and page load. Started as root, the browser runs as a user of its own.
//
// Environment: MARN_URL (the cloud), MARN_RUNNER_TOKEN (the key; asked for on the terminal when
// unset).
// No dependencies; runs on Node.js 20 and 22, in the runner container or directly.
import { browserDriver, startBrowser } from './browser-driver.mjs';
import { cloudClient, KeyRefused } from './cloud.mjs';
import { askForKey } from './key-prompt.mjs';
import { prepareFolders } from './folders.mjs';
import { chooseIsolation, ownIds, sandboxWorks } from './isolation.mjs';
import { BOT_GROUPS, checkPoolUnused, JOB_USERS, UserPool } from './job-users.mjs';
import { Jobs } from './jobs.mjs';
import { machineReport } from './machine.mjs';
import { VaultValues } from './redaction.mjs';
import { readSettings } from './settings.mjs';
import { StartError } from './start-error.mjs';
import { backoff, sleep } from './timing.mjs';
import { Upload } from './upload.mjs';

/** The longest a poll for work may take before the runner takes the connection for dead. */
const POLL_TIMEOUT_MS = 90_000;

/** @param {import('./settings.mjs').Settings} settings */
function run(settings) {
  // The key lives in the settings only. The environment the process started
  // with keeps a copy, which jobs cannot reach: they run as other users or in a
  // process namespace of their own.
  delete process.env.MARN_RUNNER_TOKEN;
  const isRoot = process.getuid?.() === 0;
  if (isRoot) {
    // What a job makes is its bot's group's, and nobody else's.
    process.umask(0o007);
    if (!settings.inContainer) checkPoolUnused();
  }
  const folders = prepareFolders(isRoot, settings.inContainer);
  // Started as root, the sandbox is tried as a job's user would make it.
  const probeIds = isRoot ? { uid: JOB_USERS[0], gid: BOT_GROUPS[0] } : ownIds();
  const isolation = chooseIsolation({
    isRoot,
    noIsolation: settings.noIsolation,
    shareNetwork: settings.shareNetwork,
    probe: (sandbox) => sandboxWorks(sandbox, folders.roots, probeIds, folders.resolvConf, isRoot),
  });
  const cloud = cloudClient(settings.baseUrl, settings.key);
  let stopping = false;
  const upload = new Upload(cloud, { running: () => !stopping, onKeyRefused: keyRefused });
  const jobs = new Jobs({
    isolation,
    folders,
    cloud,
    upload,
    values: new VaultValues(),
    users: isolation.kind === 'users' ? new UserPool(isolation.sandbox === null) : null,
  });

  /** @type {import('./browser.mjs').Browser | null} */
  let browser = null;
  /** @type {import('./browser-driver.mjs').BrowserDriver | null} Carries out the browser's actions and streams it; null without a browser. */
  let driver = null;
  /** Settles once the browser started or turned out to be missing. */
  const browserReady = startBrowser(settings.browser, isolation.kind === 'users').then((started) => {
    if (!started) return;
    browser = started;
    driver = browserDriver(started, cloud);
    started.onExit = () => {
      if (stopping) return;
      console.error('runner: the browser ended');
      driver = null;
      cloud.call('POST', '/runner/browser', { available: false }).catch(() => {});
    };
  });

  /**
   * Reports the machine and its browser, then carries out jobs and browser actions until a call fails.
   * @param {() => void} onConnected
   */
  async function serve(onConnected) {
    const hello = await cloud.call('POST', '/runner/hello', machineReport(settings.inContainer));
    onConnected();
    console.log(`runner: connected to ${settings.baseUrl} as ${hello.computerId}, working in ${folders.roots.work}`);
    // Opened once the cloud knows the machine; it keeps itself open from then on.
    upload.keepOpen();
    // The browser may still be starting; the cloud hears about it once it is ready.
    browserReady
      .then(() => cloud.call('POST', '/runner/browser', { available: driver !== null }))
      .catch((error) => console.error(`runner: browser state not sent: ${error.message}`));
    while (!stopping) {
      /** @type {import('../../../contract/index.ts').Answer<typeof import('../../../contract/runner.ts').RunnerJobs>} */
      const work = await cloud.call('GET', `/runner/jobs?watched=${driver?.watched ? 1 : 0}`, undefined, POLL_TIMEOUT_MS);
      for (const job of work.jobs) jobs.run(job).catch((error) => console.error(`runner: job ${job.id} failed: ${error.message}`));
      for (const action of work.browser ?? []) driver?.act(action);
      driver?.watch(work.watched === true);
    }
  }

  async function connectLoop() {
    let failures = 0;
    while (!stopping) {
      try {
        await serve(() => (failures = 0));
      } catch (error) {
        if (error instanceof KeyRefused) return keyRefused();
        if (stopping) return;
        failures += 1;
        const wait = backoff(failures);
        console.error(`runner: cloud not reachable (${error.message}); trying again in ${wait / 1000} s`);
        await sleep(wait);
      }
    }
  }

  function keyRefused() {
    if (stopping) return;
    console.error('runner: the cloud refused this key (the computer was removed or got a new key); stopping.');
    stop(1);
  }

  /** @param {number} code */
  async function stop(code) {
    stopping = true;
    jobs.killAll();
    await Promise.race([browser?.close(), sleep(2000)]);
    process.exit(code);
  }

  process.on('SIGINT', () => stop(0));
  process.on('SIGTERM', () => stop(0));
  connectLoop();
}

try {
  // Without the key in its environment, the runner asks for it on the terminal it was started in.
  const askKey = async () => (process.stdin.isTTY ? askForKey(process.stdin, process.stderr) : '');
  run(await readSettings(process.argv.slice(2), process.env, askKey));
} catch (error) {
  if (!(error instanceof StartError)) throw error;
  console.error(`runner: ${error.message}`);
  process.exit(2);
}
