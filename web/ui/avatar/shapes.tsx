// The six bot shapes in a 100 by 100 view box, and the eight palette colours.
import type { Shape, TextPair } from '@marn/contract';

export interface ShapeChoice {
  name: Shape;
  label: TextPair;
}

/** In the order of the shape picker. */
export const SHAPES: ShapeChoice[] = [
  { name: 'square', label: { de: 'Würfel', en: 'Cube' } },
  { name: 'blob', label: { de: 'Tropfen', en: 'Blob' } },
  { name: 'flower', label: { de: 'Blüte', en: 'Flower' } },
  { name: 'star', label: { de: 'Funke', en: 'Spark' } },
  { name: 'drop', label: { de: 'Perle', en: 'Pearl' } },
  { name: 'cloud', label: { de: 'Wolke', en: 'Cloud' } },
];

export const PALETTE: { value: string; label: TextPair }[] = [
  { value: '#6f95ff', label: { de: 'Blau', en: 'Blue' } },
  { value: '#3fcf8a', label: { de: 'Grün', en: 'Green' } },
  { value: '#f2a13a', label: { de: 'Orange', en: 'Orange' } },
  { value: '#b394ff', label: { de: 'Violett', en: 'Violet' } },
  { value: '#ff8fb1', label: { de: 'Rosa', en: 'Pink' } },
  { value: '#4fd1e8', label: { de: 'Türkis', en: 'Turquoise' } },
  { value: '#f5d14e', label: { de: 'Gelb', en: 'Yellow' } },
  { value: '#ff7a5c', label: { de: 'Koralle', en: 'Coral' } },
];

const PATHS: Record<string, string> = {
  blob: 'M52 8C77 8 94 25 92 50C90 76 73 93 48 92C23 91 8 74 9 48C10 23 27 8 52 8Z',
  star: 'M50 4C56 34 66 44 96 50C66 56 56 66 50 96C44 66 34 56 4 50C34 44 44 34 50 4Z',
  drop: 'M50 6C58 20 88 44 88 64C88 84 71 94 50 94C29 94 12 84 12 64C12 44 42 20 50 6Z',
};

/** The filled body; an unknown shape is drawn as the first one. */
export function ShapeBody({ shape, fill }: { shape: string; fill: string }) {
  if (PATHS[shape]) return <path d={PATHS[shape]} fill={fill} />;
  if (shape === 'flower') {
    return (
      <g fill={fill}>
        <circle cx="50" cy="29" r="22" />
        <circle cx="71" cy="50" r="22" />
        <circle cx="50" cy="71" r="22" />
        <circle cx="29" cy="50" r="22" />
        <circle cx="50" cy="50" r="24" />
      </g>
    );
  }
  if (shape === 'cloud') {
    return (
      <g fill={fill}>
        <circle cx="33" cy="58" r="23" />
        <circle cx="67" cy="58" r="23" />
        <circle cx="50" cy="40" r="27" />
        <rect x="20" y="56" width="60" height="26" rx="13" />
      </g>
    );
  }
  return <rect x="10" y="10" width="80" height="80" rx="24" fill={fill} />;
}
