// @ts-check
// A settled screen: no animation or transition runs, every font is loaded, and the page has been
// drawn that way twice. Steps that judge the screen (accessibility, pictures, sizes, positions)
// wait for it, so they never measure a fade or a slide halfway.

/** Runs in the page: the animations and transitions that move right now, named by what they animate. */
function whatMoves() {
  return document
    .getAnimations()
    .filter((a) => a.pending || a.playState === 'running')
    .map((a) => {
      const target = /** @type {KeyframeEffect | null} */ (a.effect)?.target;
      const css = /** @type {Animation & { animationName?: string, transitionProperty?: string }} */ (a);
      return `${css.animationName ?? css.transitionProperty ?? 'animation'} on ${target?.getAttribute('class') || target?.tagName}`;
    });
}

/**
 * Runs in the page: resolves once the screen has been still for two frames; names what still moves after `timeoutMs`.
 * @param {() => string[]} whatMoves
 * @param {number} timeoutMs
 */
async function untilStill(whatMoves, timeoutMs) {
  const deadline = performance.now() + timeoutMs;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  let stillFrames = 0;
  while (stillFrames < 2) {
    await frame();
    const moving = whatMoves();
    stillFrames = moving.length === 0 && document.fonts.status === 'loaded' ? stillFrames + 1 : 0;
    if (stillFrames === 0 && performance.now() > deadline) {
      throw new Error(`the screen did not settle in ${timeoutMs} ms: ${moving.join(', ') || `fonts ${document.fonts.status}`}`);
    }
  }
}

/** @typedef {import('playwright-core').Page | import('./desktop.mjs').Desktop} Screen */

/**
 * Evaluates `expression` in a Playwright page or in the program's window (a `Desktop`).
 * @param {Screen} screen
 * @param {string} expression
 * @returns {Promise<any>}
 */
function inScreen(screen, expression) {
  return 'evaluate' in screen ? screen.evaluate(expression) : screen.run(`return ${expression}`);
}

/**
 * Waits for a settled screen.
 * @param {Screen} screen
 */
export function settled(screen, timeoutMs = 10_000) {
  return inScreen(screen, `(${untilStill})(${whatMoves}, ${Number(timeoutMs)})`);
}

/**
 * What moves on the screen right now, without waiting.
 * @param {Screen} screen
 * @returns {Promise<string[]>}
 */
export function moving(screen) {
  return inScreen(screen, `(${whatMoves})()`);
}
