import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { runnerCloud } from './runner-harness.ts';

const { startRunner, storeValue, runCommand } = runnerCloud();

describe("a job's output", () => {
  const pem = '-----BEGIN TEST KEY-----\nMIIBOgIBAAJBAKj34GkxFhD9\n0Gx8pZ1yq3Wb7cE2\n-----END TEST KEY-----';
  const long = Array.from({ length: 5000 }, (_, i) => 'abcdefghijklmnopqrstuvwxyz0123456789'[(i * 7) % 36]).join('');
  const cases: { what: string; name: string; value: string; command: string; markers: number }[] = [
    { what: 'a value with line breaks inside', name: 'PEM_KEY', value: pem, command: 'printf "%s\\n" "$PEM_KEY"', markers: 1 },
    { what: 'a value ending in a carriage return', name: 'CR_VALUE', value: 'cr-value-4711\r', command: 'printf "%s\\n" "$CR_VALUE"', markers: 1 },
    { what: 'a value longer than the line cut', name: 'LONG_VALUE', value: long, command: 'printf "%s\\n" "$LONG_VALUE"', markers: 1 },
    {
      what: 'a value the line cut falls into',
      name: 'CUT_VALUE',
      value: 'cut-value-0815-abcdefghijklmnopqrstuvwxyz',
      command: 'printf "%3975s%s\\n" "" "$CUT_VALUE"',
      markers: 1,
    },
    { what: 'a value folded over lines', name: 'FOLD_VALUE', value: 'fold-value-2718281828', command: 'printf "%s\\n" "$FOLD_VALUE" | fold -w 4', markers: 1 },
    {
      what: 'a value split over stdout and stderr',
      name: 'SPLIT_VALUE',
      value: 'split-value-31415926',
      command: 'printf "%s" "$SPLIT_VALUE" | head -c 10; sleep 0.2; printf "%s\\n" "$SPLIT_VALUE" | tail -c +11 >&2',
      markers: 1,
    },
    {
      what: 'a value written one byte at a time',
      name: 'SLOW_VALUE',
      value: 'slow-value-1618',
      command: 'printf "%s\\n" "$SLOW_VALUE" | fold -w 1 | while read -r c; do printf "%s" "$c"; sleep 0.02; done; echo',
      markers: 1,
    },
    { what: 'a value twice on a line', name: 'TWICE_VALUE', value: 'twice-value-1414', command: 'echo "$TWICE_VALUE and $TWICE_VALUE"', markers: 2 },
  ];

  before(async () => {
    await startRunner(['Nova'], { args: ['--browser=none'] });
    for (const { name, value } of cases) await storeValue(name, value, ['Nova']);
  });

  for (const { what, name, value, command, markers } of cases) {
    test(`leaves the runner with ${what} blacked out`, async () => {
      const lines = await runCommand('Nova', command);
      const all = lines.map((line) => line.data).join('');
      const bare = value.replace(/[\r\n]/g, '');
      for (const piece of [bare.slice(0, 8), bare.slice(-8)]) assert.ok(!all.includes(piece), `"${piece}" shows in ${JSON.stringify(lines)}`);
      assert.equal(all.split(`[TRESOR:${name}]`).length - 1, markers, JSON.stringify(lines));
      assert.ok(lines.every((line) => line.data.length <= 4000));
    });
  }
});
