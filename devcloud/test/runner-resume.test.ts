import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { until } from './helpers.ts';
import { linesOf, runnerCloud } from './runner-harness.ts';

const { startRunner, startCommand, ended, live, sentOf, dropUploadWhen, holdUpload, uploadsOpen } = runnerCloud();

test('the upload reaches the cloud before there is any output', async () => {
  await startRunner(['Nova'], { args: ['--browser=none'] });
  // Unsent, it would wait for the first output, and a server that waits long for a call's head ends it.
  await until(() => uploadsOpen() > 0, 10_000, 'the upload is open');
});

test('a dropped upload goes on without losing or doubling a line, and the job ends after its last line', async () => {
  const runner = await startRunner(['Nova'], { args: ['--browser=none'] });
  // The upload drops once after the record with line 1000 went on, before the cloud's answer
  // came back, and once before the record with line 3000 went on.
  const drops = new Map<string, 'before' | 'after'>([
    ['1000', 'after'],
    ['3000', 'before'],
  ]);
  dropUploadWhen((record) => {
    const line = linesOf(record).find(({ data }) => drops.has(data));
    const drop = line && drops.get(line.data);
    if (line) drops.delete(line.data);
    return drop;
  });
  const from = live().events.length;
  const jobId = await startCommand('Nova', 'seq 1 2000; sleep 0.5; seq 2001 4000');
  const end = await ended('Nova', from);
  assert.equal(drops.size, 0, 'the upload dropped twice');
  assert.match(runner.log(), /upload dropped/);
  const events = live().events;
  const shown = events.filter((e) => e.type === 'computer.output' && e.jobId === jobId && e.stream === 'out');
  const expected = Array.from({ length: 4000 }, (_, i) => String(i + 1));
  assert.deepEqual(
    shown.map((e) => e.data),
    expected,
  );
  assert.ok(events.indexOf(shown.at(-1)!) < events.indexOf(end), 'the last line came before the job ended');
  assert.deepEqual(
    sentOf(jobId).map(({ data }) => data),
    expected,
  );
});

test('a command that prints faster than the cloud takes its output waits for it, and every line arrives', async () => {
  await startRunner(['Nova'], { args: ['--browser=none'] });
  const lines = 5000;
  const printing = `awk 'BEGIN { for (i = 1; i <= ${lines}; i++) printf "%d %s\\n", i, "${'x'.repeat(1000)}" }'`;
  // Without waiting, the command would have ended long before the cloud takes its output again.
  const alone = performance.now();
  assert.equal(spawnSync('sh', ['-c', `${printing} >/dev/null`]).status, 0);
  const holdMs = Math.max(1000, 5 * (performance.now() - alone));

  holdUpload(true);
  const from = live().events.length;
  const jobId = await startCommand('Nova', `${printing}; date +%s%3N`);
  await sleep(holdMs);
  const released = Date.now();
  holdUpload(false);
  await ended('Nova', from);
  const shown = live()
    .events.filter((e) => e.type === 'computer.output' && e.jobId === jobId && e.stream === 'out')
    .map((e) => e.data as string);
  assert.equal(shown.length, lines + 1);
  assert.ok(
    shown.slice(0, lines).every((data, i) => data.startsWith(`${i + 1} `)),
    'every line, in order',
  );
  assert.ok(Number(shown.at(-1)) >= released, 'the command ended only once the cloud took its output again');
});
