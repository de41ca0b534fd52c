// The remote browser's addresses and page points.
import { PAGE_HEIGHT, PAGE_WIDTH } from '@marn/contract/limits';

const SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;

/** What the address field opens: the text as typed when it names a scheme, else a secure web address. */
export function openingAddress(typed: string): string {
  const text = typed.trim();
  return SCHEME.test(text) ? text : `https://${text}`;
}

/** An address as people read it: no web scheme, no "www.", no trailing slash. */
export function displayAddress(url: string): string {
  return url.replace(/^https?:\/\/(www\.)?/i, '').replace(/\/$/, '');
}

const clamp = (value: number, max: number) => Math.min(max, Math.max(0, Math.round(value)));

/** A point of the picture, given as fractions of its width and height, on the remote page. */
export function pagePoint(fx: number, fy: number): { x: number; y: number } {
  return { x: clamp(fx * PAGE_WIDTH, PAGE_WIDTH - 1), y: clamp(fy * PAGE_HEIGHT, PAGE_HEIGHT - 1) };
}
