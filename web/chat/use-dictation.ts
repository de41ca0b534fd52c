// Dictation as the composer holds it: one controller per composer, on this page's
// recognizer, recorder and microphone, cancelled when the chat changes or the composer goes.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { isDesktop } from '../core/bridge';
import { postTranscribe } from '../core/endpoints';
import { Dictation, type DictationHost, type DictationPlatform, type Recognizer, type RecorderClass } from './dictation';

type RecognizerClass = new () => Recognizer;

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

export function useDictation(scope: string, host: DictationHost): Dictation {
  const [, setDraws] = useState(0);
  const redraw = () => setDraws((n) => n + 1);
  const controller = useRef<Dictation | null>(null);
  controller.current ??= new Dictation(pagePlatform(), host, redraw);
  controller.current.host = host;
  const dictation = controller.current;
  useLayoutEffect(() => () => dictation.cancel(), [scope, dictation]);
  return dictation;
}
