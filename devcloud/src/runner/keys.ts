import { randomId, randomSecret } from '../crypto.ts';

/** Every runner key starts with this; the desktop program checks keys against the same form. */
const RUNNER_KEY_PREFIX = 'mrn_';
export const RUNNER_KEY_PATTERN = /^mrn_[A-Za-z0-9_-]{43}$/;

/** `pc_` and 20 characters of the URL-safe alphabet. */
export const newComputerId = () => randomId('pc_', 20);

export const newRunnerKey = () => RUNNER_KEY_PREFIX + randomSecret();

/**
 * The ready-made commands that start a runner for this computer. This cloud
 * listens on loopback only, so other machines cannot reach it and there is no
 * install command for them.
 */
export function runnerCommands(cloudUrl: string, computerId: string, key: string) {
  const containerUrl = cloudUrl.replace(/\/\/(127\.0\.0\.1|localhost)(?=[:/]|$)/, '//host.docker.internal');
  return {
    url: cloudUrl,
    serverReachable: false,
    server: '',
    build: 'docker build -t ulvarion-marn-runner runner',
    docker:
      `docker run -d --name marn-runner-${computerId} --restart unless-stopped ` +
      `--add-host=host.docker.internal:host-gateway -e MARN_URL=${containerUrl} ` +
      `-e MARN_RUNNER_TOKEN=${key} -v marn-work-${computerId}:/work ulvarion-marn-runner`,
    node: `MARN_URL=${cloudUrl} MARN_RUNNER_TOKEN=${key} node runner/runner.mjs`,
  };
}
