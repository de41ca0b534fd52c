// Dictation as the composer holds it: drawn from what the device offers until the first
// press loads its code, then one controller per composer, on this page's recognizer,
// recorder and microphone, cancelled when the chat changes or the composer goes.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { isDesktop } from '../core/bridge';
import { postTranscribe } from '../core/endpoints';
import { onDemand } from '../ui/on-demand';
import type { Dictation } from './dictation';
import {
  DICTATION_FAILED,
  type DictationHost,
  type DictationPlatform,
  type DictationState,
  type DictationWay,
  dictationWay,
  type Recognizer,
  type RecorderClass,
} from './dictation-state';

type RecognizerClass = new () => Recognizer;

const dictationCode = onDemand(() => import('./dictation'));

function pagePlatform(): DictationPlatform {
  const page = window as unknown as { SpeechRecognition?: RecognizerClass; webkitSpeechRecognition?: RecognizerClass };
  const media = navigator.mediaDevices;
  return {
    desktop: isDesktop(),
    Recognizer: page.SpeechRecognition ?? page.webkitSpeechRecognition,
    // The page's recorder has more than dictation uses; its events are a superset of the ones declared there.
    Recorder: typeof MediaRecorder === 'undefined' ? undefined : (MediaRecorder as unknown as RecorderClass),
    getUserMedia: media?.getUserMedia ? (constraints) => media.getUserMedia(constraints) : undefined,
    transcribe: postTranscribe,
    now: () => Date.now(),
    setInterval: (run, ms) => window.setInterval(run, ms),
    clearInterval: (id) => window.clearInterval(id),
  };
}

/** What the composer draws of dictation and asks of it. */
export interface ComposerDictation {
  state: DictationState;
  seconds: number;
  way: DictationWay;
  toggle(): void;
  stop(): void;
  stopForSend(): void;
}

export function useDictation(scope: string, host: DictationHost): ComposerDictation {
  const [, setDraws] = useState(0);
  const redraw = () => setDraws((n) => n + 1);
  const platform = useRef<DictationPlatform | null>(null);
  platform.current ??= pagePlatform();
  const page = platform.current;
  const controller = useRef<Dictation | null>(null);
  if (controller.current) controller.current.host = host;
  // Grows when the chat changes or the composer goes: a load that ends after that starts nothing.
  const generation = useRef(0);
  useLayoutEffect(
    () => () => {
      generation.current += 1;
      controller.current?.cancel();
    },
    [scope],
  );
  const code = dictationCode.use(false);

  const toggle = () => {
    if (controller.current) return controller.current.toggle();
    const start = (loaded: typeof import('./dictation')) => {
      controller.current ??= new loaded.Dictation(page, host, redraw);
      controller.current.toggle();
    };
    if (code) return start(code);
    const asked = generation.current;
    dictationCode.load().then(
      (loaded) => {
        if (asked === generation.current) start(loaded);
      },
      () => host.report(DICTATION_FAILED),
    );
  };
  const running = controller.current;
  return {
    state: running?.state ?? 'idle',
    seconds: running?.seconds ?? 0,
    way: running?.way ?? dictationWay(page, host.canTranscribe),
    toggle,
    stop: () => controller.current?.stop(),
    stopForSend: () => controller.current?.stopForSend(),
  };
}
