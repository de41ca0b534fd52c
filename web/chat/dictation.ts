// Dictation: speech into the composer's draft, either live through the browser's own
// recognizer or by recording the microphone and having the cloud transcribe it.
import { MESSAGE_TEXT_MAX } from '@marn/contract/limits';
import type { TextPair } from '@marn/contract';
import { ApiError } from '../core/api';
import {
  DICTATION_FAILED,
  type DictationHost,
  type DictationPlatform,
  type DictationState,
  type DictationWay,
  dictationWay,
  type Lang,
  type Recognizer,
  type Recorder,
} from './dictation-state';

/** The first of these the platform records is used; none means the platform's default. */
export const RECORDING_FORMATS = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4', 'audio/ogg;codecs=opus'];
export const RECORDING_BITS_PER_SECOND = 64_000;
export const RECORDER_SLICE_MS = 1000;
export const TICK_MS = 250;
export const MAX_RECORDING_SECONDS = 300;
const RECOGNIZER_LANG: Record<Lang, string> = { de: 'de-DE', en: 'en-US' };

export const DICTATION_TEXTS = {
  generic: DICTATION_FAILED,
  blocked: {
    de: 'Das Mikrofon ist gesperrt. Erlaube es in den Einstellungen des Browsers oder des Systems.',
    en: 'The microphone is blocked. Allow it in the browser or system settings.',
  },
  noMicrophone: { de: 'Kein Mikrofon gefunden.', en: 'No microphone found.' },
  nothingUnderstood: { de: 'Im Diktat war nichts zu verstehen.', en: 'Nothing in the dictation could be understood.' },
  noKeyDesktop: {
    de: 'Diktieren braucht in der Desktop-App einen OpenAI- oder Groq-Schlüssel unter Einstellungen, KI.',
    en: 'Dictation in the desktop app needs an OpenAI or Groq key under Settings, AI.',
  },
  noKeyBrowser: {
    de: 'Dieser Browser kann nicht selbst diktieren. Mit einem OpenAI- oder Groq-Schlüssel unter Einstellungen, KI geht es trotzdem.',
    en: 'This browser cannot take dictation itself. With an OpenAI or Groq key under Settings, AI it works anyway.',
  },
  recognizerOffline: {
    de: 'Die Spracherkennung des Browsers ist gerade nicht erreichbar.',
    en: "The browser's speech recognition is not reachable right now.",
  },
  microphoneBusy: { de: 'Das Mikrofon wird gerade von einem anderen Programm benutzt.', en: 'Another program is using the microphone.' },
  tooMany: { de: 'Zu viele Diktate in kurzer Zeit. Warte bitte eine Minute.', en: 'Too many dictations in a short time. Please wait a minute.' },
  tooLong: { de: 'Die Aufnahme ist zu lang.', en: 'The recording is too long.' },
  keyRefused: {
    de: 'Der Anbieter hat den Schlüssel für das Diktat abgelehnt. Prüf ihn unter Einstellungen, KI.',
    en: 'The provider rejected the key for dictation. Check it under Settings, AI.',
  },
  providerBusy: {
    de: 'Der Anbieter nimmt gerade keine Diktate an. Vielleicht ist das Guthaben dort aufgebraucht.',
    en: 'The provider is not taking dictations right now. Maybe the credit there is used up.',
  },
  unreachable: { de: 'Marn Cloud oder der Anbieter ist gerade nicht erreichbar.', en: 'Marn Cloud or the provider is not reachable right now.' },
} satisfies Record<string, TextPair>;

/** Appends dictated text with its white space tidied, one space apart from the draft, within the draft's limit. */
export function insertDictated(draft: string, text: string): string {
  const clean = text.replace(/\s+/g, ' ').trim();
  if (!clean) return draft;
  const gap = draft && !/\s$/.test(draft) ? ' ' : '';
  return `${draft}${gap}${clean}`.slice(0, MESSAGE_TEXT_MAX);
}

function recognizerFailure(error: string): TextPair {
  if (error === 'not-allowed' || error === 'service-not-allowed') return DICTATION_TEXTS.blocked;
  if (error === 'audio-capture') return DICTATION_TEXTS.noMicrophone;
  if (error === 'network') return DICTATION_TEXTS.recognizerOffline;
  return DICTATION_TEXTS.generic;
}

function microphoneFailure(error: unknown): TextPair {
  const name = error instanceof Error || error instanceof DOMException ? error.name : '';
  if (name === 'NotAllowedError' || name === 'SecurityError') return DICTATION_TEXTS.blocked;
  if (name === 'NotFoundError' || name === 'OverconstrainedError') return DICTATION_TEXTS.noMicrophone;
  if (name === 'NotReadableError') return DICTATION_TEXTS.microphoneBusy;
  return DICTATION_TEXTS.generic;
}

/** The text for a failed transcription; the checks go in this order. */
export function transcriptionFailure(error: unknown, desktop: boolean): TextPair {
  if (!(error instanceof ApiError)) return DICTATION_TEXTS.generic;
  if (error.code === 'no_transcription_key') return desktop ? DICTATION_TEXTS.noKeyDesktop : DICTATION_TEXTS.noKeyBrowser;
  if (error.status === 429) return DICTATION_TEXTS.tooMany;
  if (error.status === 413 || error.reason === 'too_long') return DICTATION_TEXTS.tooLong;
  if (error.reason === 'auth') return DICTATION_TEXTS.keyRefused;
  if (error.reason === 'rate') return DICTATION_TEXTS.providerBusy;
  if (error.code === 'unreachable' || error.reason === 'unreachable') return DICTATION_TEXTS.unreachable;
  return DICTATION_TEXTS.generic;
}

interface LiveSession {
  recognizer: Recognizer;
  active: boolean;
  heard: boolean;
  errored: boolean;
}

interface Recording {
  recorder: Recorder;
  stream: MediaStream;
  ticker: number;
  cancelled: boolean;
}

const release = (stream: MediaStream) => {
  for (const track of stream.getTracks()) track.stop();
};

export class Dictation {
  state: DictationState = 'idle';
  seconds = 0;
  /** Grows on every cancel; work begun under an older number ends without a trace. */
  private generation = 0;
  private session: LiveSession | null = null;
  private recording: Recording | null = null;

  constructor(
    private platform: DictationPlatform,
    public host: DictationHost,
    private changed: () => void,
  ) {}

  get way(): DictationWay {
    return dictationWay(this.platform, this.host.canTranscribe);
  }

  toggle(): void {
    if (this.state === 'live' || this.state === 'record') return this.stop();
    if (this.state === 'transcribing') return;
    const way = this.way;
    if (way === 'live') this.listen();
    else if (way === 'record') void this.record();
    else this.host.report(this.platform.desktop ? DICTATION_TEXTS.noKeyDesktop : DICTATION_TEXTS.noKeyBrowser);
  }

  /**
   * Ends the running dictation normally: the recognizer finishes, or the recording is sent.
   * Stopped while the microphone is still being asked for, nothing is recorded at all.
   */
  stop(): void {
    if (this.state === 'record' && !this.recording) return this.cancel();
    this.session?.recognizer.stop();
    if (this.recording && this.recording.recorder.state !== 'inactive') this.recording.recorder.stop();
  }

  /**
   * Stops because the draft was sent: the live text is in the sent message, so the recognizer's
   * late results are dropped instead of bringing it back; a recording is still sent.
   */
  stopForSend(): void {
    if (this.session) this.session.active = false;
    this.stop();
  }

  /** Drops whatever runs, silently; a recording cancelled this way is never sent. */
  cancel(): void {
    this.generation += 1;
    if (this.session) {
      this.session.active = false;
      this.session.recognizer.abort();
      this.session = null;
    }
    const recording = this.recording;
    if (recording) {
      recording.cancelled = true;
      this.platform.clearInterval(recording.ticker);
      if (recording.recorder.state !== 'inactive') recording.recorder.stop();
      else release(recording.stream);
      this.recording = null;
    }
    this.set('idle');
  }

  private set(state: DictationState, seconds = this.seconds): void {
    this.state = state;
    this.seconds = state === 'record' ? seconds : 0;
    this.changed();
  }

  private listen(): void {
    const Recognizer = this.platform.Recognizer;
    if (!Recognizer) return;
    const recognizer = new Recognizer();
    recognizer.lang = RECOGNIZER_LANG[this.host.lang];
    recognizer.continuous = true;
    recognizer.interimResults = true;
    const base = this.host.readDraft();
    const session: LiveSession = { recognizer, active: true, heard: false, errored: false };
    recognizer.onresult = (event) => {
      if (!session.active) return;
      const heard = Array.from(event.results, (result) => result[0]?.transcript.trim() ?? '')
        .filter(Boolean)
        .join(' ');
      if (heard) session.heard = true;
      // Interim results replace each other: each one is put after the same base.
      this.host.writeDraft(insertDictated(base, heard));
    };
    recognizer.onerror = (event) => {
      if (!session.active || event.error === 'no-speech' || event.error === 'aborted') return;
      session.errored = true;
      this.host.report(recognizerFailure(event.error));
    };
    recognizer.onend = () => {
      if (session.active && !session.heard && !session.errored) this.host.report(DICTATION_TEXTS.nothingUnderstood);
      if (this.session !== session) return;
      this.session = null;
      this.set('idle');
    };
    this.session = session;
    try {
      recognizer.start();
      this.set('live');
    } catch {
      this.session = null;
      this.host.report(DICTATION_TEXTS.generic);
    }
  }

  private async record(): Promise<void> {
    const { platform } = this;
    const generation = this.generation;
    const Recorder = platform.Recorder;
    if (!Recorder || !platform.getUserMedia) return;
    this.set('record', 0);
    let stream: MediaStream;
    try {
      stream = await platform.getUserMedia({ audio: true });
    } catch (error) {
      if (generation !== this.generation) return;
      this.set('idle');
      this.host.report(microphoneFailure(error));
      return;
    }
    if (generation !== this.generation) return release(stream);

    const format = RECORDING_FORMATS.find((type) => Recorder.isTypeSupported(type));
    const chunks: Blob[] = [];
    let recorder: Recorder;
    try {
      recorder = new Recorder(stream, { ...(format ? { mimeType: format } : {}), audioBitsPerSecond: RECORDING_BITS_PER_SECOND });
      recorder.ondataavailable = (event) => {
        if (event.data.size > 0) chunks.push(event.data);
      };
      recorder.start(RECORDER_SLICE_MS);
    } catch {
      release(stream);
      this.set('idle');
      this.host.report(DICTATION_TEXTS.generic);
      return;
    }
    const started = platform.now();
    const recording: Recording = { recorder, stream, cancelled: false, ticker: 0 };
    recording.ticker = platform.setInterval(() => {
      const seconds = Math.floor((platform.now() - started) / 1000);
      this.set('record', seconds);
      if (seconds >= MAX_RECORDING_SECONDS && recorder.state !== 'inactive') recorder.stop();
    }, TICK_MS);
    recorder.onstop = () => {
      platform.clearInterval(recording.ticker);
      release(stream);
      if (recording.cancelled) return;
      this.recording = null;
      if (chunks.length === 0) return this.set('idle');
      void this.send(new Blob(chunks, { type: recorder.mimeType || format || 'audio/webm' }), generation);
    };
    this.recording = recording;
  }

  private async send(recording: Blob, generation: number): Promise<void> {
    this.set('transcribing');
    let failure: TextPair | null = null;
    let text = '';
    try {
      const answer = await this.platform.transcribe(this.host.lang, recording);
      text = typeof answer?.text === 'string' ? answer.text : '';
      if (!text.trim()) failure = DICTATION_TEXTS.nothingUnderstood;
    } catch (error) {
      failure = transcriptionFailure(error, this.platform.desktop);
    }
    if (generation !== this.generation) return;
    if (failure) this.host.report(failure);
    else this.host.writeDraft(insertDictated(this.host.readDraft(), text));
    this.set('idle');
  }
}
