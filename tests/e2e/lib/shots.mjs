// @ts-check
// Pictures for a person to look at: written only when MARN_SHOTS names a folder.
import { mkdir } from 'node:fs/promises';
import { settled } from './settled.mjs';

/**
 * Saves the settled page as `{MARN_SHOTS}/{name}.png`; `options` go to Playwright's screenshot.
 * @param {import('playwright-core').Page} page
 * @param {string} name
 * @param {import('playwright-core').PageScreenshotOptions} [options]
 */
export async function saveShot(page, name, options = {}) {
  if (!process.env.MARN_SHOTS) return;
  await mkdir(process.env.MARN_SHOTS, { recursive: true });
  await settled(page);
  await page.screenshot({ ...options, path: `${process.env.MARN_SHOTS}/${name}.png` });
}
