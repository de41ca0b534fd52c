// @ts-check
// What the runner tells the cloud about this machine.
import { readFileSync } from 'node:fs';
import os from 'node:os';

const RUNNER_VERSION = '1.0.0';

function osName() {
  try {
    const pretty = /^PRETTY_NAME="?([^"\n]*)"?$/m.exec(readFileSync('/etc/os-release', 'utf8'));
    if (pretty) return pretty[1];
  } catch {
    // No os-release: fall back to the kernel's name.
  }
  return `${os.type()} ${os.release()}`;
}

/**
 * @param {boolean} inContainer
 * @returns {import('../../../contract/index.ts').Body<typeof import('../../../contract/runner.ts').RunnerHello>}
 */
export function machineReport(inContainer) {
  return {
    host: os.hostname().slice(0, 255),
    os: osName().slice(0, 255),
    cpu: os.cpus().length,
    ram: `${Math.round(os.totalmem() / 1024 ** 3)} GB`,
    docker: inContainer,
    version: inContainer ? '' : RUNNER_VERSION,
  };
}
