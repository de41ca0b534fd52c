// The remote browser's current picture, decoded. A new picture is read whenever the frame's `at`
// changes. The cloud answers every read with its latest picture, so a read begun later never
// shows an older page: a read's picture is shown unless a later read's was shown before it,
// which keeps each picture that arrives while the next is already announced.
// A picture is decoded away from the page's main thread before it is shown, and then drawn as
// it is: an image element would decode it once more, at the size it is drawn, before showing it.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { getBrowserFrame } from '../core/endpoints';

interface Reads {
  begun: number;
  /** The first read whose picture may still be shown. */
  floor: number;
  computerId: string;
}

/** Decodes a picture; null when it is none. */
const decoded = (picture: Blob): Promise<ImageBitmap | null> => createImageBitmap(picture).catch(() => null);

export function useFramePicture(computerId: string, at: string | number | undefined): ImageBitmap | null {
  const [picture, setPicture] = useState<ImageBitmap | null>(null);
  const reads = useRef<Reads>({ begun: 0, floor: 0, computerId });
  const show = (read: number, bitmap: ImageBitmap | null) => {
    reads.current.floor = read + 1;
    setPicture(bitmap);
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
    void getBrowserFrame(computerId).then(async (blob) => {
      const bitmap = blob && (await decoded(blob));
      if (!bitmap) return;
      if (read >= state.floor) show(read, bitmap);
      else bitmap.close();
    });
  }, [computerId, at]);

  // A picture's memory goes once a newer one is drawn in its place, or the view goes.
  useEffect(() => () => picture?.close(), [picture]);
  useEffect(
    () => () => {
      reads.current.floor = Number.POSITIVE_INFINITY;
    },
    [],
  );
  return picture;
}
