import { describe, expect, test, vi } from 'vitest';
import { ApiError } from '../core/api';
import { DICTATION_TEXTS as T, Dictation, insertDictated, MAX_RECORDING_SECONDS, RECORDING_BITS_PER_SECOND } from './dictation';
import { type DictationPlatform, dictationWay, type Recognizer, type Recorder } from './dictation-state';

class FakeRecognizer implements Recognizer {
  static last: FakeRecognizer;
  static failStart = false;
  lang = '';
  continuous = false;
  interimResults = false;
  onresult: Recognizer['onresult'] = null;
  onerror: Recognizer['onerror'] = null;
  onend: Recognizer['onend'] = null;
  stopped = false;
  aborted = false;
  constructor() {
    FakeRecognizer.last = this;
  }
  start() {
    if (FakeRecognizer.failStart) throw new Error('busy');
  }
  stop() {
    this.stopped = true;
    this.onend?.();
  }
  abort() {
    this.aborted = true;
    this.onend?.();
  }
  hear(...texts: string[]) {
    this.onresult?.({ results: texts.map((transcript) => [{ transcript }]) });
  }
}

class FakeRecorder implements Recorder {
  static last: FakeRecorder;
  static supported = ['audio/webm'];
  static failCreate = false;
  state = 'inactive';
  ondataavailable: Recorder['ondataavailable'] = null;
  onstop: Recorder['onstop'] = null;
  sliceMs = 0;
  constructor(
    public stream: MediaStream,
    public options: { mimeType?: string; audioBitsPerSecond: number },
  ) {
    if (FakeRecorder.failCreate) throw new Error('no codec');
    FakeRecorder.last = this;
  }
  get mimeType() {
    return this.options.mimeType ? `${this.options.mimeType};codecs=opus` : '';
  }
  static isTypeSupported(type: string) {
    return FakeRecorder.supported.includes(type);
  }
  start(sliceMs: number) {
    this.sliceMs = sliceMs;
    this.state = 'recording';
  }
  stop() {
    this.state = 'inactive';
    this.onstop?.();
  }
  speak(bytes: string) {
    this.ondataavailable?.({ data: new Blob([bytes]) });
  }
}

function fakeStream() {
  const track = { stopped: false, stop: () => (track.stopped = true) };
  return { stream: { getTracks: () => [track] } as unknown as MediaStream, track };
}

/** A dictation on stand-ins, with a hand-moved clock and a draft it writes into. */
function setUp(options: { desktop?: boolean; recognizer?: boolean; canTranscribe?: boolean; microphone?: () => Promise<MediaStream> } = {}) {
  let now = 0;
  const tickers = new Map<number, () => void>();
  const { stream, track } = fakeStream();
  const sent: { lang: string; recording: Blob }[] = [];
  let answer: () => Promise<{ text?: unknown } | null> = async () => ({ text: 'hallo' });
  const platform: DictationPlatform = {
    desktop: options.desktop ?? false,
    Recognizer: options.recognizer ? FakeRecognizer : undefined,
    Recorder: FakeRecorder,
    getUserMedia: vi.fn(options.microphone ?? (async () => stream)),
    transcribe: (lang, recording) => {
      sent.push({ lang, recording });
      return answer();
    },
    now: () => now,
    setInterval: (run) => {
      const id = tickers.size + 1;
      tickers.set(id, run);
      return id;
    },
    clearInterval: (id) => tickers.delete(id),
  };
  const reports: unknown[] = [];
  let draft = '';
  const dictation = new Dictation(
    platform,
    {
      lang: 'de',
      canTranscribe: options.canTranscribe ?? true,
      readDraft: () => draft,
      writeDraft: (text) => (draft = text),
      report: (text) => reports.push(text),
    },
    () => {},
  );
  return {
    dictation,
    platform,
    track,
    sent,
    reports,
    draft: () => draft,
    setDraft: (text: string) => (draft = text),
    answerWith: (next: () => Promise<{ text?: unknown } | null>) => (answer = next),
    /** Moves the clock and runs the ticks that fall due. */
    pass: (ms: number) => {
      for (let step = 0; step < ms; step += 250) {
        now += 250;
        for (const tick of [...tickers.values()]) tick();
      }
    },
    tickers,
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the way to dictate', () => {
  test.each([
    ['browser with a recognizer', { desktop: false, recognizer: true, canTranscribe: false }, 'live'],
    ['desktop window with a recognizer and a key', { desktop: true, recognizer: true, canTranscribe: true }, 'record'],
    ['browser without a recognizer, with a key', { desktop: false, recognizer: false, canTranscribe: true }, 'record'],
    ['desktop window without a key', { desktop: true, recognizer: true, canTranscribe: false }, 'none'],
    ['browser without a recognizer or a key', { desktop: false, recognizer: false, canTranscribe: false }, 'none'],
  ])('%s: %s', (_, options, way) => {
    expect(setUp(options).dictation.way).toBe(way);
  });

  test('no microphone capture or recorder means no recording', () => {
    const { platform } = setUp();
    expect(dictationWay({ ...platform, getUserMedia: undefined }, true)).toBe('none');
    expect(dictationWay({ ...platform, Recorder: undefined }, true)).toBe('none');
  });

  test('without a way, the button says why, for the desktop window or the browser, and nothing starts', () => {
    for (const [desktop, text] of [
      [true, T.noKeyDesktop],
      [false, T.noKeyBrowser],
    ] as const) {
      const { dictation, reports, platform } = setUp({ desktop, canTranscribe: false });
      dictation.toggle();
      expect(reports).toEqual([text]);
      expect(dictation.state).toBe('idle');
      expect(platform.getUserMedia).not.toHaveBeenCalled();
    }
  });
});

describe('inserting dictated text', () => {
  test.each([
    ['', '  hallo   welt ', 'hallo welt'],
    ['Guten Tag', 'und tschüss', 'Guten Tag und tschüss'],
    ['Guten Tag ', 'und tschüss', 'Guten Tag und tschüss'],
    ['Zeile\n', 'neu', 'Zeile\nneu'],
    ['bleibt', '   ', 'bleibt'],
  ])('%j + %j', (draft, text, result) => {
    expect(insertDictated(draft, text)).toBe(result);
  });

  test('the draft is cut to 8000 characters', () => {
    const result = insertDictated('a'.repeat(7990), 'b'.repeat(20));
    expect(result).toHaveLength(8000);
    expect(result.endsWith(`a ${'b'.repeat(9)}`)).toBe(true);
  });
});

describe('live dictation', () => {
  test('interim results replace each other after the draft as it was; the end goes back to idle', () => {
    const { dictation, draft, setDraft, reports } = setUp({ recognizer: true });
    setDraft('Notiz:');
    dictation.toggle();
    const recognizer = FakeRecognizer.last;
    expect([recognizer.lang, recognizer.continuous, recognizer.interimResults]).toEqual(['de-DE', true, true]);
    expect(dictation.state).toBe('live');
    recognizer.hear('ruf ');
    expect(draft()).toBe('Notiz: ruf');
    recognizer.hear(' ruf Ada', '', ' an ');
    expect(draft()).toBe('Notiz: ruf Ada an');
    dictation.toggle();
    expect(recognizer.stopped).toBe(true);
    expect(dictation.state).toBe('idle');
    expect(reports).toEqual([]);
  });

  test('English uses the American recognizer', () => {
    const { dictation } = setUp({ recognizer: true });
    dictation.host.lang = 'en';
    dictation.toggle();
    expect(FakeRecognizer.last.lang).toBe('en-US');
  });

  test('an end with nothing heard says so', () => {
    const { dictation, reports } = setUp({ recognizer: true });
    dictation.toggle();
    FakeRecognizer.last.stop();
    expect(reports).toEqual([T.nothingUnderstood]);
  });

  test.each([
    ['not-allowed', T.blocked],
    ['service-not-allowed', T.blocked],
    ['audio-capture', T.noMicrophone],
    ['network', T.recognizerOffline],
    ['language-not-supported', T.generic],
  ])('the recognizer error %s is reported once, without the nothing-understood text', (error, text) => {
    const { dictation, reports } = setUp({ recognizer: true });
    dictation.toggle();
    FakeRecognizer.last.onerror?.({ error });
    FakeRecognizer.last.stop();
    expect(reports).toEqual([text]);
  });

  test('no-speech and aborted are not errors', () => {
    const { dictation, reports } = setUp({ recognizer: true });
    dictation.toggle();
    FakeRecognizer.last.onerror?.({ error: 'no-speech' });
    FakeRecognizer.last.onerror?.({ error: 'aborted' });
    expect(reports).toEqual([]);
  });

  test('a recognizer that will not start reports the generic text and stays idle', () => {
    FakeRecognizer.failStart = true;
    try {
      const { dictation, reports } = setUp({ recognizer: true });
      dictation.toggle();
      expect(reports).toEqual([T.generic]);
      expect(dictation.state).toBe('idle');
    } finally {
      FakeRecognizer.failStart = false;
    }
  });

  test('after the draft is sent, a late final result does not bring the sent text back', () => {
    const { dictation, draft, setDraft, reports } = setUp({ recognizer: true });
    dictation.toggle();
    const recognizer = FakeRecognizer.last;
    recognizer.hear('ruf Ada an');
    setDraft('');
    dictation.stopForSend();
    recognizer.hear('ruf Ada an');
    expect(recognizer.stopped).toBe(true);
    expect(draft()).toBe('');
    expect(reports).toEqual([]);
    expect(dictation.state).toBe('idle');
  });

  test('cancelling aborts silently and later results are ignored', () => {
    const { dictation, draft, reports } = setUp({ recognizer: true });
    dictation.toggle();
    const recognizer = FakeRecognizer.last;
    dictation.cancel();
    recognizer.hear('zu spät');
    expect(recognizer.aborted).toBe(true);
    expect(draft()).toBe('');
    expect(reports).toEqual([]);
    expect(dictation.state).toBe('idle');
  });
});

describe('recording dictation', () => {
  test('records in the first supported format at 64 kbit/s, ticks the seconds, and sends on stop', async () => {
    FakeRecorder.supported = ['audio/webm', 'audio/mp4'];
    const { dictation, pass, sent, draft, setDraft, track } = setUp({ desktop: true, recognizer: true });
    setDraft('Bitte');
    dictation.toggle();
    expect(dictation.state).toBe('record');
    await settle();
    const recorder = FakeRecorder.last;
    expect(recorder.options).toEqual({ mimeType: 'audio/webm', audioBitsPerSecond: RECORDING_BITS_PER_SECOND });
    expect(recorder.sliceMs).toBe(1000);
    recorder.speak('eins');
    recorder.ondataavailable?.({ data: new Blob([]) });
    pass(2750);
    expect(dictation.seconds).toBe(2);
    recorder.speak('zwei');
    dictation.toggle();
    expect(track.stopped).toBe(true);
    expect(dictation.state).toBe('transcribing');
    dictation.toggle();
    expect(sent).toHaveLength(1);
    expect(sent[0].lang).toBe('de');
    expect(sent[0].recording.type).toBe('audio/webm;codecs=opus');
    expect(await sent[0].recording.text()).toBe('einszwei');
    await settle();
    expect(draft()).toBe('Bitte hallo');
    expect(dictation.state).toBe('idle');
  });

  test('without a supported format the platform default is used and the recording is typed audio/webm', async () => {
    FakeRecorder.supported = [];
    const { dictation, sent } = setUp({ desktop: true });
    dictation.toggle();
    await settle();
    expect(FakeRecorder.last.options).toEqual({ audioBitsPerSecond: RECORDING_BITS_PER_SECOND });
    FakeRecorder.last.speak('x');
    dictation.stop();
    expect(sent[0].recording.type).toBe('audio/webm');
    FakeRecorder.supported = ['audio/webm'];
  });

  test('stop while the microphone is asked for records nothing once access is granted', async () => {
    let grant: (stream: MediaStream) => void = () => {};
    const { dictation, sent, reports } = setUp({ desktop: true, microphone: () => new Promise((resolve) => (grant = resolve)) });
    const before = FakeRecorder.last;
    dictation.toggle();
    expect(dictation.state).toBe('record');
    dictation.toggle();
    expect(dictation.state).toBe('idle');
    const granted = fakeStream();
    grant(granted.stream);
    await settle();
    expect(FakeRecorder.last).toBe(before);
    expect(dictation.state).toBe('idle');
    expect(granted.track.stopped).toBe(true);
    expect([sent, reports]).toEqual([[], []]);
  });

  test('a recording stopped at once sends nothing and says nothing', async () => {
    const { dictation, sent, reports } = setUp({ desktop: true });
    dictation.toggle();
    await settle();
    dictation.stop();
    expect(sent).toEqual([]);
    expect(reports).toEqual([]);
    expect(dictation.state).toBe('idle');
  });

  test('the recording stops by itself at 300 seconds and is sent', async () => {
    const { dictation, pass, sent } = setUp({ desktop: true });
    dictation.toggle();
    await settle();
    FakeRecorder.last.speak('lang');
    pass((MAX_RECORDING_SECONDS - 1) * 1000);
    expect(dictation.state).toBe('record');
    expect(sent).toHaveLength(0);
    pass(1000);
    expect(sent).toHaveLength(1);
  });

  test.each([
    ['NotAllowedError', T.blocked],
    ['SecurityError', T.blocked],
    ['NotFoundError', T.noMicrophone],
    ['OverconstrainedError', T.noMicrophone],
    ['NotReadableError', T.microphoneBusy],
    ['AbortError', T.generic],
  ])('a microphone refused with %s is reported', async (name, text) => {
    const { dictation, reports } = setUp({ desktop: true, microphone: () => Promise.reject(new DOMException('no', name)) });
    dictation.toggle();
    await settle();
    expect(reports).toEqual([text]);
    expect(dictation.state).toBe('idle');
  });

  test('a recorder that cannot be made releases the microphone and reports the generic text', async () => {
    FakeRecorder.failCreate = true;
    try {
      const { dictation, reports, track } = setUp({ desktop: true });
      dictation.toggle();
      await settle();
      expect(track.stopped).toBe(true);
      expect(reports).toEqual([T.generic]);
      expect(dictation.state).toBe('idle');
    } finally {
      FakeRecorder.failCreate = false;
    }
  });

  test.each([
    ['no key', new ApiError('no_transcription_key', 400), T.noKeyDesktop],
    ['429 with a reason', new ApiError('too_many', 429, '', 'rate'), T.tooMany],
    ['413', new ApiError('too_large', 413), T.tooLong],
    ['too_long', new ApiError('provider_failed', 502, '', 'too_long'), T.tooLong],
    ['auth', new ApiError('provider_failed', 502, '', 'auth'), T.keyRefused],
    ['rate', new ApiError('provider_failed', 502, '', 'rate'), T.providerBusy],
    ['offline', new ApiError('unreachable', 0), T.unreachable],
    ['unreachable provider', new ApiError('provider_failed', 502, '', 'unreachable'), T.unreachable],
    ['other API failure', new ApiError('internal', 500), T.generic],
    ['not an API failure', new TypeError('boom'), T.generic],
  ])('a transcription failure (%s) shows its text and leaves the draft', async (_, error, text) => {
    const { dictation, answerWith, reports, draft } = setUp({ desktop: true });
    answerWith(() => Promise.reject(error));
    dictation.toggle();
    await settle();
    FakeRecorder.last.speak('x');
    dictation.stop();
    await settle();
    expect(reports).toEqual([text]);
    expect(draft()).toBe('');
    expect(dictation.state).toBe('idle');
  });

  test('in a browser the no-key answer names the browser', async () => {
    const { dictation, answerWith, reports } = setUp({ desktop: false });
    answerWith(() => Promise.reject(new ApiError('no_transcription_key', 400)));
    dictation.toggle();
    await settle();
    FakeRecorder.last.speak('x');
    dictation.stop();
    await settle();
    expect(reports).toEqual([T.noKeyBrowser]);
  });

  test.each([[{ text: '  ' }], [{ text: 42 }], [null]])('an answer without text (%j) says nothing was understood', async (answer) => {
    const { dictation, answerWith, reports, draft } = setUp({ desktop: true });
    answerWith(async () => answer);
    dictation.toggle();
    await settle();
    FakeRecorder.last.speak('x');
    dictation.stop();
    await settle();
    expect(reports).toEqual([T.nothingUnderstood]);
    expect(draft()).toBe('');
  });
});

describe('cancelling on a change of chat', () => {
  test('a recording cancelled is never sent, and the microphone is released', async () => {
    const { dictation, sent, reports, track, tickers } = setUp({ desktop: true });
    dictation.toggle();
    await settle();
    FakeRecorder.last.speak('geheim');
    dictation.cancel();
    expect(sent).toEqual([]);
    expect(reports).toEqual([]);
    expect(track.stopped).toBe(true);
    expect(tickers.size).toBe(0);
    expect(dictation.state).toBe('idle');
  });

  test('a microphone granted after the change is released at once', async () => {
    let grant: (stream: MediaStream) => void = () => {};
    const { stream, track } = fakeStream();
    const { dictation, reports } = setUp({ desktop: true, microphone: () => new Promise((resolve) => (grant = resolve)) });
    dictation.toggle();
    dictation.cancel();
    grant(stream);
    await settle();
    expect(track.stopped).toBe(true);
    expect(reports).toEqual([]);
    expect(dictation.state).toBe('idle');
  });

  test('a microphone refused after the change says nothing', async () => {
    let refuse: (error: unknown) => void = () => {};
    const { dictation, reports } = setUp({ desktop: true, microphone: () => new Promise((_, reject) => (refuse = reject)) });
    dictation.toggle();
    dictation.cancel();
    refuse(new DOMException('no', 'NotAllowedError'));
    await settle();
    expect(reports).toEqual([]);
  });

  test("an answer arriving after the change is dropped; the new chat's draft is untouched", async () => {
    let deliver: (answer: { text: string }) => void = () => {};
    const { dictation, answerWith, draft, setDraft, reports } = setUp({ desktop: true });
    answerWith(() => new Promise((resolve) => (deliver = resolve)));
    dictation.toggle();
    await settle();
    FakeRecorder.last.speak('x');
    dictation.stop();
    expect(dictation.state).toBe('transcribing');
    dictation.cancel();
    setDraft('anderer Chat');
    deliver({ text: 'für den alten Chat' });
    await settle();
    expect(draft()).toBe('anderer Chat');
    expect(reports).toEqual([]);
    expect(dictation.state).toBe('idle');
  });
});
