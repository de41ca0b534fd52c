// @ts-check
// axe-core's accessibility findings on a settled screen.
import { createRequire } from 'node:module';
import { settled } from './settled.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

/**
 * The findings on the page once it is settled, as `rule: targets`; with `impacts`, only those of these impacts.
 * @param {import('playwright-core').Page} page
 * @param {string[] | null} [impacts]
 * @returns {Promise<string[]>}
 */
export async function axeFindings(page, impacts = null) {
  await settled(page);
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async (impacts) => {
    /** @type {{ violations: { id: string, impact: string, nodes: { target: string[] }[] }[] }} */
    const { violations } = await /** @type {any} */ (window).axe.run(document);
    return violations.filter((v) => !impacts || impacts.includes(v.impact)).map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
  }, impacts);
}
