// The remote browser's current picture as a local address. A new picture is read whenever the
// frame's `at` changes. The cloud answers every read with its latest picture, so a read begun
// later never shows an older page: a read's picture is shown unless a later read's was shown
// before it, which keeps each picture that arrives while the next is already announced.
// A picture is decoded before it is shown: an image whose address changes again while it still
// decodes never draws, so a stream faster than the decoding would show nothing at all.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { getBrowserFrame } from '../core/endpoints';

interface Reads {
  begun: number;
  /** The first read whose picture may still be shown. */
  floor: number;
  computerId: string;
  shown: string | null;
}

/** Decodes the picture at `url`; answers whether it is an image at all. */
function decoded(url: string): Promise<boolean> {
  const image = new Image();
  image.src = url;
  return image.decode().then(
    () => true,
    () => false,
  );
}

export function useFramePicture(computerId: string, at: string | number | undefined): string | null {
  const [picture, setPicture] = useState<string | null>(null);
  const reads = useRef<Reads>({ begun: 0, floor: 0, computerId, shown: null });
  const show = (read: number, url: string | null) => {
    const state = reads.current;
    if (state.shown) URL.revokeObjectURL(state.shown);
    state.shown = url;
    state.floor = read + 1;
    setPicture(url);
  };

  // Read as soon as the frame is drawn, not after the next paint: the cloud announces the next
  // picture once this one is read, so every wait here slows the stream.
  useLayoutEffect(() => {
    const state = reads.current;
    const read = ++state.begun;
    // Reads of another computer show nothing here any more.
    if (computerId !== state.computerId) state.floor = read;
    state.computerId = computerId;
    if (at === undefined) {
      show(read, null);
      return;
    }
    void getBrowserFrame(computerId).then(async (url) => {
      if (!url) return;
      const readable = await decoded(url);
      if (readable && read >= state.floor) show(read, url);
      else URL.revokeObjectURL(url);
    });
  }, [computerId, at]);

  useEffect(
    () => () => {
      const state = reads.current;
      state.floor = Number.POSITIVE_INFINITY;
      if (state.shown) URL.revokeObjectURL(state.shown);
    },
    [],
  );
  return picture;
}
