// @ts-check
// Waiting: a plain pause, and the growing pause between tries of something that failed.

const BACKOFF_MAX_MS = 30_000;

/** @type {(ms: number) => Promise<void>} */
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * The pause before the next try after `failures` failed ones in a row.
 * @param {number} failures
 */
export const backoff = (failures) => Math.min(BACKOFF_MAX_MS, 1000 * 2 ** (failures - 1));
