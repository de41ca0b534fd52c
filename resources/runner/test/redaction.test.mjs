// @ts-check
// Vault values blacked out of a job's raw output, however the command writes them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Redactor, VaultValues } from '../src/redaction.mjs';

const TOKEN = 'ghp_Abc123SecretValue';
const PEM = '-----BEGIN KEY-----\nMIIBOgIBAAJBAKj34\n-----END KEY-----';

/**
 * The output as it leaves the redaction, by stream, after `writes` of [stream, text].
 * @param {Record<string, string>} env
 * @param {[string, string | Buffer][]} writes
 */
function redacted(env, writes) {
  const values = new VaultValues();
  values.set('job', env);
  /** @type {Record<string, Buffer[]>} */
  const out = { out: [], err: [] };
  const redactor = new Redactor(values, (stream, bytes) => out[stream].push(Buffer.from(bytes)));
  for (const [stream, text] of writes) redactor.write(stream, Buffer.from(text));
  redactor.end();
  return { out: Buffer.concat(out.out).toString(), err: Buffer.concat(out.err).toString() };
}

/** @param {string} text */
const byteByByte = (text) => [...Buffer.from(text)].map((byte) => /** @type {[string, Buffer]} */ (['out', Buffer.from([byte])]));

test('values are blacked out in every shape a command writes them', () => {
  const env = { GITHUB_TOKEN: TOKEN, TLS_KEY: PEM };
  /** @type {[string, [string, string | Buffer][], { out: string, err: string }][]} */
  const cases = [
    ['whole', [['out', `token=${TOKEN}\n`]], { out: 'token=[TRESOR:GITHUB_TOKEN]\n', err: '' }],
    ['twice in a line', [['out', `${TOKEN}${TOKEN}`]], { out: '[TRESOR:GITHUB_TOKEN][TRESOR:GITHUB_TOKEN]', err: '' }],
    [
      'split between reads',
      [
        ['out', `a ${TOKEN.slice(0, 5)}`],
        ['out', `${TOKEN.slice(5)} b`],
      ],
      { out: 'a [TRESOR:GITHUB_TOKEN] b', err: '' },
    ],
    ['byte by byte', byteByByte(`<${TOKEN}>`), { out: '<[TRESOR:GITHUB_TOKEN]>', err: '' }],
    [
      'split between the streams',
      [
        ['out', TOKEN.slice(0, 9)],
        ['err', `${TOKEN.slice(9)}!`],
      ],
      { out: '[TRESOR:GITHUB_TOKEN]', err: '!' },
    ],
    ['folded over lines', [['out', `${TOKEN.slice(0, 7)}\n${TOKEN.slice(7, 14)}\r\n${TOKEN.slice(14)}\n`]], { out: '[TRESOR:GITHUB_TOKEN]\n', err: '' }],
    ['with its own line breaks', [['err', `key:\n${PEM}\nend`]], { out: '', err: 'key:\n[TRESOR:TLS_KEY]\nend' }],
    ['its line breaks dropped', [['out', PEM.replaceAll('\n', '')]], { out: '[TRESOR:TLS_KEY]', err: '' }],
    ['its line breaks as spaces', [['out', `${PEM.replaceAll('\n', ' ')}\n`]], { out: '[TRESOR:TLS_KEY]\n', err: '' }],
    ['its line breaks as tabs, in columns', [['out', `key\t${PEM.replaceAll('\n', '\t')}\tok`]], { out: 'key\t[TRESOR:TLS_KEY]\tok', err: '' }],
    ['one of its lines alone', [['out', 'line: MIIBOgIBAAJBAKj34\n']], { out: 'line: [TRESOR:TLS_KEY]\n', err: '' }],
    ['split by a tab', [['out', `${TOKEN.slice(0, 8)}\t${TOKEN.slice(8)}`]], { out: '[TRESOR:GITHUB_TOKEN]', err: '' }],
    ['only a start, at the end', [['out', `x ${TOKEN.slice(0, 10)}`]], { out: `x ${TOKEN.slice(0, 10)}`, err: '' }],
  ];
  for (const [name, writes, expected] of cases) assert.deepEqual(redacted(env, writes), expected, name);
});

test('output without values passes as it came, and a job that ended leaves no value behind', () => {
  assert.deepEqual(
    redacted({}, [
      ['out', 'plain\n'],
      ['err', 'warn\n'],
    ]),
    { out: 'plain\n', err: 'warn\n' },
  );
  const values = new VaultValues();
  values.set('a', { A: TOKEN });
  values.set('b', { B: 'other-value-1' });
  values.set('a', null);
  assert.deepEqual(
    values.needles.map(({ marker }) => marker.toString()),
    ['[TRESOR:B]'],
  );
});
