// @ts-check
// What the runner is told at start: the cloud, the key and its options.
import { StartError } from './start-error.mjs';

const KEY_PATTERN = /^[a-z]{3}_[A-Za-z0-9_-]{43}$/;
/** Hosts the key may be sent to over plain http: this machine, or the host seen from a container. */
const LOCAL_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]', 'host.docker.internal', 'host.containers.internal']);

/**
 * @typedef {object} Settings
 * @property {string} baseUrl the cloud, without a trailing slash
 * @property {string} key the computer's runner key
 * @property {boolean} noIsolation jobs may run without a sandbox
 * @property {boolean} shareNetwork jobs may use this machine's network, loopback included
 * @property {string | undefined} browser the browser named with --browser=, "none" for none
 * @property {boolean} inContainer the runner runs in its image
 */

/**
 * @param {string[]} args the command line's arguments
 * @param {NodeJS.ProcessEnv} env
 * @param {() => Promise<string>} askKey the key when the environment has none
 * @returns {Promise<Settings>}
 */
export async function readSettings(args, env, askKey) {
  const baseUrl = cloudUrl(env.MARN_URL ?? '');
  const key = env.MARN_RUNNER_TOKEN ?? (await askKey());
  if (!KEY_PATTERN.test(key)) throw new StartError("MARN_RUNNER_TOKEN must hold the computer's runner key.");
  return {
    baseUrl,
    key,
    noIsolation: args.includes('--no-isolation'),
    shareNetwork: args.includes('--share-network'),
    browser: args.find((arg) => arg.startsWith('--browser='))?.slice('--browser='.length),
    inContainer: env.MARN_RUNNER_IN_CONTAINER === '1',
  };
}

/** @param {string} given */
function cloudUrl(given) {
  const raw = given.replace(/\/+$/, '');
  let url;
  try {
    url = new URL(raw);
  } catch {
    throw new StartError('MARN_URL must be the address of Marn Cloud.');
  }
  const local = url.protocol === 'http:' && LOCAL_HOSTS.has(url.hostname);
  if (url.protocol !== 'https:' && !local) throw new StartError('MARN_URL must use https (plain http only on this machine).');
  return raw;
}
