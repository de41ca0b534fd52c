import assert from 'node:assert/strict';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { after, before, describe, test } from 'node:test';
import { DICTATIONS_PER_WINDOW, DICTATION_WINDOW_MS, MAX_RECORDING_BYTES } from '../src/api/transcribe.ts';
import { saveKeyRecord } from '../src/data/models.ts';
import { caller, shiftingClock, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

/** What the stand-in provider saw of one request. */
interface Seen {
  authorization?: string;
  model: string;
  language: string;
  file: { name: string; type: string; bytes: string };
}

/**
 * A small stand-in for the provider's transcription endpoint: it reads the
 * multipart form as the real one does and answers with the status and body set.
 */
async function startProvider() {
  const seen: Seen[] = [];
  const answer = { status: 200, body: { text: 'Hallo Welt' } as unknown };
  const server: Server = createServer(async (req, res) => {
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk as Buffer);
    if (req.url !== '/v1/audio/transcriptions' || req.method !== 'POST') {
      res.writeHead(404).end();
      return;
    }
    const form = await new Response(Buffer.concat(chunks), { headers: { 'content-type': req.headers['content-type'] ?? '' } }).formData();
    const file = form.get('file') as File;
    seen.push({
      authorization: req.headers.authorization,
      model: String(form.get('model')),
      language: String(form.get('language')),
      file: { name: file.name, type: file.type, bytes: Buffer.from(await file.arrayBuffer()).toString() },
    });
    res.writeHead(answer.status, { 'content-type': 'application/json' }).end(JSON.stringify(answer.body));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}/v1`, seen, answer, close: () => new Promise((resolve) => server.close(resolve)) };
}

let provider: Awaited<ReturnType<typeof startProvider>>;
let cloud: TestCloud;
const clock = shiftingClock();
let ada: Session;

before(async () => {
  provider = await startProvider();
  cloud = await startCloud({ clock, speech: { url: provider.url } });
  ada = await signIn(cloud.url, 'ada@example.org');
  await storeKey(cloud, ada, 'openai', 'sk-test-speech-1234');
});
after(async () => {
  await cloud.close();
  await provider.close();
});

/** Stores a workspace key as the AI keys settings do. */
async function storeKey(on: TestCloud, session: Session, provider: string, key: string) {
  assert.equal((await caller(on.url, session)('PUT', `/api/keys/${provider}`, { key })).status, 200);
}

/** Sends a recording as the app does: raw bytes with their media type. */
async function dictate(session: Session, body: BodyInit | undefined, options: { lang?: string; type?: string | null; on?: TestCloud } = {}) {
  const headers: Record<string, string> = { authorization: `Bearer ${session.token}`, 'x-marn-workspace': session.workspace };
  if (options.type !== null) headers['content-type'] = options.type ?? 'audio/webm';
  const res = await fetch(`${(options.on ?? cloud).url}/api/transcribe?lang=${options.lang ?? 'de'}`, { method: 'POST', headers, body });
  return { status: res.status, body: await res.json() };
}

describe('dictation', () => {
  test("the workspace's key is kept sealed: its record shows the last four characters, nothing holds it in the clear", async () => {
    const boot = (await caller(cloud.url, ada)('GET', '/api/bootstrap')).body;
    const openai = boot.keys.find((key: { provider: string }) => key.provider === 'openai');
    assert.equal(openai.last4, '1234');
    assert.ok(!JSON.stringify(boot).includes('sk-test-speech'));
    const stored = JSON.stringify(cloud.db.prepare('SELECT * FROM provider_keys WHERE workspace_id = ?').all(ada.workspace));
    assert.ok(stored.includes('key_sealed') && !stored.includes('sk-test-speech'));
  });

  test('the recording goes to the provider with the key, the model and the language, and its text comes back', async () => {
    const reply = await dictate(ada, 'opus-bytes', { type: 'audio/ogg;codecs=opus', lang: 'en' });
    assert.equal(reply.status, 200);
    assert.deepEqual(reply.body, { text: 'Hallo Welt' });
    assert.deepEqual(provider.seen.at(-1), {
      authorization: 'Bearer sk-test-speech-1234',
      model: 'whisper-1',
      language: 'en',
      file: { name: 'dictation.ogg', type: 'audio/ogg', bytes: 'opus-bytes' },
    });
  });

  test("the provider's failures become reasons the app explains", async () => {
    const cases: [number, unknown, number, string][] = [
      [401, { error: 'invalid key' }, 502, 'auth'],
      [403, {}, 502, 'auth'],
      [429, { error: 'quota' }, 502, 'rate'],
      [402, {}, 502, 'rate'],
      [413, {}, 413, 'too_long'],
      [500, {}, 502, 'unreachable'],
      [200, { words: [] }, 502, 'unreachable'],
    ];
    try {
      for (const [status, body, expected, reason] of cases) {
        Object.assign(provider.answer, { status, body });
        const reply = await dictate(ada, 'x');
        assert.equal(reply.status, expected, `provider ${status}`);
        assert.equal(reply.body.reason, reason, `provider ${status}`);
      }
    } finally {
      Object.assign(provider.answer, { status: 200, body: { text: 'Hallo Welt' } });
    }
  });

  test('bad input gets a clear 4xx and never reaches the provider', async () => {
    const before = provider.seen.length;
    const cases: [string, Awaited<ReturnType<typeof dictate>>, number, string][] = [
      ['empty body', await dictate(ada, ''), 400, 'invalid_input'],
      ['no body', await dictate(ada, undefined), 400, 'invalid_input'],
      ['unknown language', await dictate(ada, 'x', { lang: 'fr' }), 400, 'invalid_input'],
      ['missing language', await dictate(ada, 'x', { lang: '' }), 400, 'invalid_input'],
      ['text body', await dictate(ada, 'x', { type: 'text/plain' }), 415, 'unsupported_media_type'],
      ['JSON body', await dictate(ada, '{"a":1}', { type: 'application/json' }), 415, 'unsupported_media_type'],
      ['image body', await dictate(ada, 'x', { type: 'image/png' }), 415, 'unsupported_media_type'],
      ['no type', await dictate(ada, 'x', { type: null }), 415, 'unsupported_media_type'],
      ['too long', await dictate(ada, Buffer.alloc(MAX_RECORDING_BYTES + 1)), 413, 'too_large'],
    ];
    for (const [what, reply, status, code] of cases) {
      assert.equal(reply.status, status, what);
      assert.equal(reply.body.error, code, what);
    }
    assert.equal(cases.at(-1)?.[1].body.reason, 'too_long');
    assert.equal(provider.seen.length, before);
    // A recording right at the limit still goes through.
    assert.equal((await dictate(ada, Buffer.alloc(MAX_RECORDING_BYTES))).status, 200);
  });

  test('a workspace without a stored OpenAI or Groq key is told so; a Groq key serves as well, and removing it ends dictation', async () => {
    const bare = await startCloud({ speech: { url: provider.url } });
    try {
      const olga = await signIn(bare.url, 'olga@example.org');
      const refused = await dictate(olga, 'x', { on: bare });
      assert.deepEqual([refused.status, refused.body.error], [400, 'no_transcription_key']);
      // A record without its key, as the demo workspace's first one, serves no dictation.
      saveKeyRecord(bare.db, olga.workspace, { provider: 'openai', last4: 'demo', models: [] });
      assert.equal((await dictate(olga, 'x', { on: bare })).body.error, 'no_transcription_key');

      await storeKey(bare, olga, 'groq', 'gsk_test-groq-5678');
      assert.equal((await dictate(olga, 'x', { on: bare })).status, 200);
      assert.deepEqual([provider.seen.at(-1)?.model, provider.seen.at(-1)?.authorization], ['whisper-large-v3', 'Bearer gsk_test-groq-5678']);

      assert.equal((await caller(bare.url, olga)('DELETE', '/api/keys/groq')).status, 204);
      assert.equal((await dictate(olga, 'x', { on: bare })).body.error, 'no_transcription_key');
    } finally {
      await bare.close();
    }
  });

  test('with both keys the OpenAI key serves', async () => {
    await storeKey(cloud, ada, 'groq', 'gsk_test-groq-0000');
    assert.equal((await dictate(ada, 'x')).status, 200);
    assert.deepEqual([provider.seen.at(-1)?.model, provider.seen.at(-1)?.authorization], ['whisper-1', 'Bearer sk-test-speech-1234']);
  });

  test('an unreachable provider is reported as such', async () => {
    const away = await startCloud({ speech: { url: 'http://127.0.0.1:9/v1' } });
    try {
      const olga = await signIn(away.url, 'olga@example.org');
      await storeKey(away, olga, 'openai', 'sk-test-away-0001');
      const reply = await dictate(olga, 'x', { on: away });
      assert.deepEqual([reply.status, reply.body.reason], [502, 'unreachable']);
    } finally {
      await away.close();
    }
  });

  test('a person who dictates too often is refused for a while; others are not', async () => {
    const bob = await signIn(cloud.url, 'bob@example.org');
    await storeKey(cloud, bob, 'openai', 'sk-test-bob-00001');
    clock.advance(DICTATION_WINDOW_MS);
    for (let i = 0; i < DICTATIONS_PER_WINDOW; i++) assert.equal((await dictate(bob, 'x')).status, 200);
    const refused = await dictate(bob, 'x');
    assert.equal(refused.status, 429);
    assert.equal((await dictate(ada, 'x')).status, 200);
    clock.advance(DICTATION_WINDOW_MS);
    assert.equal((await dictate(bob, 'x')).status, 200);
  });

  test('dictation needs a session', async () => {
    const res = await fetch(`${cloud.url}/api/transcribe?lang=de`, { method: 'POST', headers: { 'content-type': 'audio/webm' }, body: 'x' });
    assert.equal(res.status, 401);
  });
});
