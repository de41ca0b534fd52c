// The remote browser's current picture as a local address. A new picture is fetched whenever the
// frame's `at` changes; pictures that arrive late for an older `at` are released unseen.
import { useEffect, useRef, useState } from 'preact/hooks';
import { getBrowserFrame } from '../core/endpoints';

export function useFramePicture(computerId: string, at: string | number | undefined): string | null {
  const [picture, setPicture] = useState<string | null>(null);
  const shown = useRef<string | null>(null);
  const show = (url: string | null) => {
    if (shown.current) URL.revokeObjectURL(shown.current);
    shown.current = url;
    setPicture(url);
  };

  useEffect(() => {
    if (at === undefined) {
      show(null);
      return;
    }
    let current = true;
    void getBrowserFrame(computerId).then((url) => {
      if (!url) return;
      if (current) show(url);
      else URL.revokeObjectURL(url);
    });
    return () => {
      current = false;
    };
  }, [computerId, at]);

  useEffect(
    () => () => {
      if (shown.current) URL.revokeObjectURL(shown.current);
    },
    [],
  );
  return picture;
}
