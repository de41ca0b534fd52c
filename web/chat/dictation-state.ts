// What the composer knows of dictation before its code is loaded on the first press: the
// way this device dictates, the draft's limit, and the shapes dictation works with.
import type { TextPair } from '@marn/contract';

export type DictationWay = 'live' | 'record' | 'none';
export type DictationState = 'idle' | 'live' | 'record' | 'transcribing';
export type Lang = 'de' | 'en';

export const DICTATION_FAILED: TextPair = {
  de: 'Das Diktat hat nicht geklappt. Versuch es bitte noch einmal.',
  en: 'Dictation did not work. Please try again.',
};

// The parts of the platform's recognizer and recorder that dictation uses.
export interface Recognizer {
  lang: string;
  continuous: boolean;
  interimResults: boolean;
  onresult: ((event: { results: ArrayLike<ArrayLike<{ transcript: string }>> }) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
  abort(): void;
}

export interface Recorder {
  readonly mimeType: string;
  readonly state: string;
  ondataavailable: ((event: { data: Blob }) => void) | null;
  onstop: (() => void) | null;
  start(sliceMs: number): void;
  stop(): void;
}

export interface RecorderClass {
  new (stream: MediaStream, options: { mimeType?: string; audioBitsPerSecond: number }): Recorder;
  isTypeSupported(type: string): boolean;
}

/** What dictation needs of the page; tests give stand-ins. */
export interface DictationPlatform {
  desktop: boolean;
  Recognizer?: new () => Recognizer;
  Recorder?: RecorderClass;
  getUserMedia?: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  transcribe(lang: Lang, recording: Blob): Promise<{ text?: unknown } | null>;
  now(): number;
  setInterval(run: () => void, ms: number): number;
  clearInterval(id: number): void;
}

/** What the composer gives dictation; read afresh on every use. */
export interface DictationHost {
  lang: Lang;
  canTranscribe: boolean;
  readDraft(): string;
  writeDraft(text: string): void;
  report(text: TextPair): void;
}

export function dictationWay(platform: DictationPlatform, canTranscribe: boolean): DictationWay {
  if (!platform.desktop && platform.Recognizer) return 'live';
  if (canTranscribe && platform.Recorder && platform.getUserMedia) return 'record';
  return 'none';
}
