// Width classes: narrow below 48rem, wide from it; the chat details pane from 80rem. And whether
// the person asked for reduced motion.
import { useEffect, useState } from 'preact/hooks';

export const WIDE = '(min-width: 48rem)';
export const DETAILS_BESIDE = '(min-width: 80rem)';
export const REDUCED_MOTION = '(prefers-reduced-motion: reduce)';

export function useMedia(query: string): boolean {
  const [matches, setMatches] = useState(() => matchMedia(query).matches);
  useEffect(() => {
    const list = matchMedia(query);
    const follow = () => setMatches(list.matches);
    follow();
    list.addEventListener('change', follow);
    return () => list.removeEventListener('change', follow);
  }, [query]);
  return matches;
}
