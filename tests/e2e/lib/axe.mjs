// axe-core's accessibility findings on a settled screen.
import { createRequire } from 'node:module';
import { settled } from './settled.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

/** The findings on the page once it is settled, as `rule: targets`; with `impacts`, only those of these impacts. */
export async function axeFindings(page, impacts = null) {
  await settled(page);
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async (impacts) => {
    const { violations } = await window.axe.run(document);
    return violations.filter((v) => !impacts || impacts.includes(v.impact)).map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
  }, impacts);
}
