// The state behind a computer's browser view: its current frame, and for the person holding it,
// the address and text being typed, the last click and the one action under way.
import type { BrowserAction } from '@marn/contract';
import type { JSX } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { useStore } from '../core/store';
import type { BrowserState } from '../core/types';
import { openingAddress, pagePoint } from './address';
import { actInBrowser } from './browser-actions';

/** Where the last click landed, as fractions of the picture; `n` restarts its mark. */
export interface ClickMark {
  fx: number;
  fy: number;
  n: number;
}

export interface BrowserSteering {
  state: BrowserState | undefined;
  frame: BrowserState['frame'];
  /** Whether the person looking holds the browser. */
  inControl: boolean;
  busy: boolean;
  address: string;
  setAddress: (address: string) => void;
  text: string;
  setText: (text: string) => void;
  /** Whether the text is shown in the clear while typed. */
  textShown: boolean;
  setTextShown: (shown: boolean) => void;
  mark: ClickMark | null;
  /** Runs one action at a time; says whether it was done. */
  act: (action: BrowserAction) => Promise<boolean>;
  clickPicture: (event: JSX.TargetedMouseEvent<HTMLDivElement>) => void;
  openAddress: (event: Event) => void;
  typeText: (event: Event) => Promise<void>;
}

export function useBrowser(computerId: string): BrowserSteering {
  const state = useStore((s) => s.browser[computerId]);
  const me = useStore((s) => s.me);
  const [busy, setBusy] = useState(false);
  const [address, setAddress] = useState('');
  const [text, setText] = useState('');
  const [textShown, setTextShown] = useState(false);
  const [mark, setMark] = useState<ClickMark | null>(null);
  const frame = state?.frame ?? null;
  const inControl = !!state?.control && state.control.accountId === me;

  useEffect(() => {
    if (inControl && frame) setAddress(frame.url);
  }, [inControl, frame?.url]);

  const act = async (action: BrowserAction): Promise<boolean> => {
    if (busy) return false;
    setBusy(true);
    const done = await actInBrowser(computerId, action);
    setBusy(false);
    return done;
  };

  const clickPicture = (event: JSX.TargetedMouseEvent<HTMLDivElement>) => {
    if (!inControl || busy) return;
    const box = event.currentTarget.getBoundingClientRect();
    const fx = (event.clientX - box.left) / box.width;
    const fy = (event.clientY - box.top) / box.height;
    setMark((last) => ({ fx, fy, n: (last?.n ?? 0) + 1 }));
    void act({ action: 'click', ...pagePoint(fx, fy) });
  };

  const openAddress = (event: Event) => {
    event.preventDefault();
    if (address.trim()) void act({ action: 'open', url: openingAddress(address) });
  };

  const typeText = async (event: Event) => {
    event.preventDefault();
    if (!text || busy) return;
    if (await act({ action: 'type', text })) setText('');
  };

  return {
    state,
    frame,
    inControl,
    busy,
    address,
    setAddress,
    text,
    setText,
    textShown,
    setTextShown,
    mark,
    act,
    clickPicture,
    openAddress,
    typeText,
  };
}
