// Ulvarion Marn runner: turns this machine into a computer of a Marn Cloud workspace.
//
// It dials out to the cloud with the computer's key (nothing dials in), reports
// the machine, waits for jobs, runs each command in its working folder under a
// time limit and streams the output back line by line. When the cloud cannot be
// reached it tries again with a growing pause. It stops for good when the cloud
// refuses the key (the computer was removed or got a new key).
//
// Environment: MARN_URL (the cloud), MARN_RUNNER_TOKEN (the key).
// No dependencies; runs on Node.js 20 and 22, in the runner container or directly.

import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const RUNNER_VERSION = '1.0.0';
const KEY_PATTERN = /^[a-z]{3}_[A-Za-z0-9_-]{43}$/;
/** Hosts the key may be sent to over plain http: this machine, or the host seen from a container. */
const LOCAL_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]', 'host.docker.internal', 'host.containers.internal']);
const POLL_TIMEOUT_MS = 90_000;
const MAX_JOB_MS = 60 * 60_000;
const LINE_MAX = 4000;
const BATCH_LINES = 100;
const FLUSH_MS = 100;
const BACKOFF_MAX_MS = 30_000;

class KeyRefused extends Error {}

function fail(message) {
  console.error(`runner: ${message}`);
  process.exit(2);
}

function cloudUrl() {
  const raw = (process.env.MARN_URL ?? '').replace(/\/+$/, '');
  let url;
  try {
    url = new URL(raw);
  } catch {
    fail('MARN_URL must be the address of Marn Cloud.');
  }
  const local = url.protocol === 'http:' && LOCAL_HOSTS.has(url.hostname);
  if (url.protocol !== 'https:' && !local) fail('MARN_URL must use https (plain http only on this machine).');
  return raw;
}

const baseUrl = cloudUrl();
const key = process.env.MARN_RUNNER_TOKEN ?? '';
if (!KEY_PATTERN.test(key)) fail("MARN_RUNNER_TOKEN must hold the computer's runner key.");
// Commands must not see the key.
delete process.env.MARN_RUNNER_TOKEN;

const inContainer = process.env.MARN_RUNNER_IN_CONTAINER === '1';
const workDir = inContainer ? '/work' : path.join(process.env.XDG_DATA_HOME || path.join(os.homedir(), '.local', 'share'), 'ulvarion-marn-runner', 'work');
mkdirSync(workDir, { recursive: true });

/** The running jobs' child processes, to stop them with the runner. */
const children = new Set();
let stopping = false;

async function cloud(method, route, body, timeoutMs = 30_000) {
  const res = await fetch(baseUrl + route, {
    method,
    headers: { authorization: `Bearer ${key}`, ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  if (res.status === 401) throw new KeyRefused();
  if (!res.ok) throw new Error(`${method} ${route} answered ${res.status}`);
  const text = await res.text();
  return text ? JSON.parse(text) : null;
}

function osName() {
  try {
    const pretty = /^PRETTY_NAME="?([^"\n]*)"?$/m.exec(readFileSync('/etc/os-release', 'utf8'));
    if (pretty) return pretty[1];
  } catch {
    // No os-release: fall back to the kernel's name.
  }
  return `${os.type()} ${os.release()}`;
}

function machineReport() {
  return {
    host: os.hostname().slice(0, 255),
    os: osName().slice(0, 255),
    cpu: os.cpus().length,
    ram: `${Math.round(os.totalmem() / 1024 ** 3)} GB`,
    docker: inContainer,
    version: inContainer ? '' : RUNNER_VERSION,
  };
}

/** Sends output lines in order, a batch at a time. */
function outputSender(jobId) {
  let pending = [];
  let timer = null;
  let chain = Promise.resolve();
  const flush = () => {
    clearTimeout(timer);
    timer = null;
    if (pending.length === 0) return chain;
    const lines = pending;
    pending = [];
    chain = chain
      .then(() => cloud('POST', `/runner/jobs/${encodeURIComponent(jobId)}/output`, { lines }))
      .catch((error) => console.error(`runner: output of ${jobId} lost: ${error.message}`));
    return chain;
  };
  return {
    add(stream, data) {
      pending.push({ stream, data: data.slice(0, LINE_MAX) });
      if (pending.length >= BATCH_LINES) flush();
      else timer ??= setTimeout(flush, FLUSH_MS);
    },
    flush,
  };
}

/** Splits a child's stream into lines; the last unfinished line comes with the end. */
function forEachLine(stream, onLine) {
  let rest = '';
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => {
    const lines = (rest + chunk).split('\n');
    rest = lines.pop();
    for (const line of lines) onLine(line.replace(/\r$/, ''));
  });
  stream.on('end', () => {
    if (rest) onLine(rest.replace(/\r$/, ''));
  });
}

async function runJob(job) {
  const limit = Math.min(Number(job.timeoutMs) || MAX_JOB_MS, MAX_JOB_MS);
  console.log(`runner: job ${job.id} started`);
  const output = outputSender(job.id);
  const child = spawn('/bin/sh', ['-c', job.command], {
    cwd: workDir,
    // The vault values the cloud gives this command; its output is blacked out by the cloud.
    env: { ...process.env, ...job.env },
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  children.add(child);
  forEachLine(child.stdout, (line) => output.add('out', line));
  forEachLine(child.stderr, (line) => output.add('err', line));
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    killTree(child);
  }, limit);
  const exitCode = await new Promise((resolve) => {
    child.on('error', (error) => {
      output.add('err', `could not start: ${error.message}`);
      resolve(null);
    });
    child.on('close', (code) => resolve(code));
  });
  clearTimeout(timer);
  children.delete(child);
  if (timedOut) output.add('err', `stopped after ${Math.round(limit / 1000)} s`);
  await output.flush();
  await cloud('POST', `/runner/jobs/${encodeURIComponent(job.id)}/done`, { exitCode: timedOut ? null : exitCode }).catch((error) =>
    console.error(`runner: result of ${job.id} lost: ${error.message}`),
  );
  console.log(`runner: job ${job.id} ended (${timedOut ? 'timeout' : `exit ${exitCode}`})`);
}

/** Kills a job's whole process group: the shell and everything it started. */
function killTree(child) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    child.kill('SIGKILL');
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Reports the machine, then carries out jobs until a call fails. */
async function serve(onConnected) {
  const hello = await cloud('POST', '/runner/hello', machineReport());
  onConnected();
  console.log(`runner: connected to ${baseUrl} as ${hello.computerId}, working in ${workDir}`);
  while (!stopping) {
    const { jobs } = await cloud('GET', '/runner/jobs', undefined, POLL_TIMEOUT_MS);
    for (const job of jobs) runJob(job).catch((error) => console.error(`runner: job ${job.id} failed: ${error.message}`));
  }
}

async function main() {
  let failures = 0;
  while (!stopping) {
    try {
      await serve(() => (failures = 0));
    } catch (error) {
      if (error instanceof KeyRefused) {
        console.error('runner: the cloud refused this key (the computer was removed or got a new key); stopping.');
        stop(1);
        return;
      }
      if (stopping) return;
      failures += 1;
      const wait = Math.min(BACKOFF_MAX_MS, 1000 * 2 ** (failures - 1));
      console.error(`runner: cloud not reachable (${error.message}); trying again in ${wait / 1000} s`);
      await sleep(wait);
    }
  }
}

function stop(code) {
  stopping = true;
  for (const child of children) killTree(child);
  process.exit(code);
}

process.on('SIGINT', () => stop(0));
process.on('SIGTERM', () => stop(0));
main();
