// Dictation: a recording in, its text out. The cloud hands the recording to the
// workspace's speech provider (an OpenAI-compatible transcription endpoint) with
// the workspace's own key, and turns the provider's failures into reasons the app
// can explain.
import type { FastifyRequest } from 'fastify';
import Type from 'typebox';
import { Lang, Transcribe } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { memberOf } from '../auth/member.ts';
import type { Cloud, SpeechSettings } from '../cloud.ts';
import { sealedKeyOf } from '../data/ai-keys.ts';
import { sealerOf } from '../data/vault.ts';
import { ApiFailure, invalidInput } from '../http/errors.ts';

/** The providers whose key serves for dictation, in the order they are preferred. */
export const SPEECH_PROVIDERS = ['openai', 'groq'] as const;
type SpeechProvider = (typeof SPEECH_PROVIDERS)[number];

const PROVIDER_ADDRESS: Record<SpeechProvider, { url: string; model: string }> = {
  openai: { url: 'https://api.openai.com/v1', model: 'whisper-1' },
  groq: { url: 'https://api.groq.com/openai/v1', model: 'whisper-large-v3' },
};

/** Five minutes at 64 kbit/s are 2.4 MB; the rest is room for the container's own bytes. */
export const MAX_RECORDING_BYTES = 4 * 1024 * 1024;
/** Dictations one person may send per window. */
export const DICTATIONS_PER_WINDOW = 20;
export const DICTATION_WINDOW_MS = 60_000;
const PROVIDER_TIMEOUT_MS = 60_000;

/** The speech settings from the environment: MARN_SPEECH_URL, MARN_SPEECH_MODEL. */
export function speechFromEnv(env: NodeJS.ProcessEnv = process.env): SpeechSettings {
  const settings: SpeechSettings = {};
  if (env.MARN_SPEECH_URL) settings.url = env.MARN_SPEECH_URL.replace(/\/+$/, '');
  if (env.MARN_SPEECH_MODEL) settings.model = env.MARN_SPEECH_MODEL;
  return settings;
}

const providerFailed = (reason: 'auth' | 'rate' | 'unreachable' | 'too_long', message: string) =>
  new ApiFailure(reason === 'too_long' ? 413 : 502, reason === 'too_long' ? 'too_large' : 'provider_failed', message, reason);

const tooLong = () => new ApiFailure(413, 'too_large', `The recording is larger than ${MAX_RECORDING_BYTES} bytes.`, 'too_long');

const notAudio = () => new ApiFailure(415, 'unsupported_media_type', 'Send the recording as its audio media type, for example audio/webm.');

const AUDIO_TYPE = /^audio\/[\w.+-]+$/;

/** The media type of a request without its parameters, in lower case. */
const mediaType = (request: FastifyRequest) => (request.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();

/** Remembers when each person last dictated, to refuse a flood. */
class DictationLimit {
  private sent = new Map<string, number[]>();

  constructor(private cloud: Cloud) {}

  /** Counts one dictation; false when the person has used up the window. */
  take(personId: string): boolean {
    const now = this.cloud.clock.now();
    const recent = (this.sent.get(personId) ?? []).filter((at) => now - at < DICTATION_WINDOW_MS);
    if (recent.length >= DICTATIONS_PER_WINDOW) {
      this.sent.set(personId, recent);
      return false;
    }
    this.sent.set(personId, [...recent, now]);
    return true;
  }
}

export function transcribeRoutes(app: App, cloud: Cloud): void {
  const limit = new DictationLimit(cloud);

  // A recording arrives as raw bytes. The parser reads audio only, and no more than
  // the limit: a longer body ends the request before it is read to the end.
  app.addContentTypeParser('*', (request, payload, done) => {
    if (!AUDIO_TYPE.test(mediaType(request))) return done(notAudio(), undefined);
    const chunks: Buffer[] = [];
    let size = 0;
    payload.on('data', (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_RECORDING_BYTES) {
        payload.removeAllListeners('data');
        payload.resume();
        done(tooLong(), undefined);
        return;
      }
      chunks.push(chunk);
    });
    payload.on('end', () => size <= MAX_RECORDING_BYTES && done(null, Buffer.concat(chunks)));
    payload.on('error', (error) => done(error, undefined));
  });

  app.post('/api/transcribe', { schema: { querystring: Type.Object({ lang: Lang }), response: { 200: Transcribe.answer } } }, async (request) => {
    const member = memberOf(request);
    if (!AUDIO_TYPE.test(mediaType(request))) throw notAudio();
    const recording = request.body;
    if (!Buffer.isBuffer(recording) || recording.length === 0) throw invalidInput('body', 'The recording is empty.');
    const key = speechKeyOf(cloud, member.workspaceId);
    if (!key) throw new ApiFailure(400, 'no_transcription_key', 'The workspace has no OpenAI or Groq key for dictation.');
    if (!limit.take(member.person.id)) throw new ApiFailure(429, 'too_many', 'Too many dictations in a short time.');
    const text = await transcribe(key, cloud.speech, recording, mediaType(request), request.query.lang);
    return { text };
  });
}

/** The first speech provider whose key the workspace keeps, with that key unsealed for this one request. */
function speechKeyOf(cloud: Cloud, workspaceId: string): { provider: SpeechProvider; secret: string } | undefined {
  for (const provider of SPEECH_PROVIDERS) {
    const sealed = sealedKeyOf(cloud.db, workspaceId, provider);
    if (sealed) return { provider, secret: sealerOf(cloud.db).unseal(sealed) };
  }
  return undefined;
}

/** Sends the recording to the provider's transcription endpoint and answers its text. */
async function transcribe(
  { provider, secret }: { provider: SpeechProvider; secret: string },
  speech: SpeechSettings,
  recording: Buffer,
  type: string,
  lang: Lang,
): Promise<string> {
  const { url, model } = PROVIDER_ADDRESS[provider];
  const form = new FormData();
  form.append('file', new Blob([new Uint8Array(recording)], { type }), `dictation.${type.split('/')[1].split('+')[0]}`);
  form.append('model', speech.model ?? model);
  form.append('language', lang);
  form.append('response_format', 'json');
  let response: Response;
  try {
    response = await fetch(`${speech.url ?? url}/audio/transcriptions`, {
      method: 'POST',
      body: form,
      headers: { authorization: `Bearer ${secret}` },
      signal: AbortSignal.timeout(PROVIDER_TIMEOUT_MS),
    });
  } catch {
    throw providerFailed('unreachable', 'The speech provider cannot be reached.');
  }
  if (response.status === 401 || response.status === 403) throw providerFailed('auth', 'The speech provider refused the key.');
  if (response.status === 402 || response.status === 429) throw providerFailed('rate', 'The speech provider takes no dictations right now.');
  if (response.status === 413) throw providerFailed('too_long', 'The speech provider refused the recording as too long.');
  const body = (await response.json().catch(() => null)) as { text?: unknown } | null;
  if (!response.ok || typeof body?.text !== 'string') throw providerFailed('unreachable', 'The speech provider gave no usable answer.');
  return body.text;
}
