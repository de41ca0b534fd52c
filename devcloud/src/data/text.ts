/** A text in German and English. */
export interface TextPair {
  de: string;
  en: string;
}

export const pair = (de: string, en: string = de): TextPair => ({ de, en });

export const parsePair = (json: string): TextPair => JSON.parse(json) as TextPair;

export const bool = (value: number): boolean => value === 1;
