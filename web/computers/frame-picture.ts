// The remote browser's current picture, decoded for the width it is shown at. A new picture is
// read whenever the frame's `at` changes. The cloud answers every read with its latest picture,
// so a read begun later never shows an older page: a read's picture is shown unless a later
// read's was shown before it, which keeps each picture that arrives while the next is already
// announced. A view grown wider than the shown picture decodes it again for its new width.
// A picture is decoded away from the page's main thread before it is shown, and the decoded
// picture is drawn: an image element would decode it once more, at the size it is drawn.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { getBrowserFrame } from '../core/endpoints';
import { decodePicture } from './picture-decode';

interface Reads {
  begun: number;
  /** The first read whose picture may still be shown. */
  floor: number;
  computerId: string;
  /** The picture last shown, as read, for decoding it again. */
  shownBlob: Blob | null;
}

export function useFramePicture(computerId: string, at: string | number | undefined, shownWidth: number): ImageBitmap | null {
  const [picture, setPicture] = useState<ImageBitmap | null>(null);
  const reads = useRef<Reads>({ begun: 0, floor: 0, computerId, shownBlob: null });
  const width = useRef(shownWidth);
  width.current = shownWidth;
  const show = (read: number, blob: Blob | null, bitmap: ImageBitmap | null) => {
    const state = reads.current;
    state.floor = read + 1;
    state.shownBlob = blob;
    setPicture(bitmap);
  };
  const decodeAndShow = (read: number, blob: Blob) =>
    decodePicture(blob, width.current).then((bitmap) => {
      if (!bitmap) return;
      if (read >= reads.current.floor) show(read, blob, bitmap);
      else bitmap.close();
    });

  // Read as soon as the frame is drawn, not after the next paint: the cloud announces the next
  // picture once this one is read, so every wait here slows the stream.
  useLayoutEffect(() => {
    const state = reads.current;
    const read = ++state.begun;
    // Reads of another computer show nothing here any more.
    if (computerId !== state.computerId) state.floor = read;
    state.computerId = computerId;
    if (at === undefined) {
      show(read, null, null);
      return;
    }
    void getBrowserFrame(computerId).then((blob) => blob && decodeAndShow(read, blob));
  }, [computerId, at]);

  useEffect(() => {
    const { shownBlob } = reads.current;
    if (shownBlob && picture && picture.width < shownWidth) void decodeAndShow(++reads.current.begun, shownBlob);
  }, [shownWidth]);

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
