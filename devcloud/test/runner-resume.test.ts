import assert from 'node:assert/strict';
import { test } from 'node:test';
import { runnerCloud } from './runner-harness.ts';

const { startRunner, startCommand, ended, live, sentOf, dropUploadWhen } = runnerCloud();

test('a dropped upload goes on without losing or doubling a line, and the job ends after its last line', async () => {
  const runner = await startRunner(['Nova'], { args: ['--browser=none'] });
  // The upload drops once after the record with line 1000 went on, before the cloud's answer
  // came back, and once before the record with line 3000 went on.
  const drops = new Map<string, 'before' | 'after'>([
    ['1000', 'after'],
    ['3000', 'before'],
  ]);
  dropUploadWhen((record) => {
    const line = record.lines.find(({ data }) => drops.has(data));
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
