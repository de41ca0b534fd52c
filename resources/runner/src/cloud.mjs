// @ts-check
// Calls to the cloud with the computer's key.

/** The cloud refused the key: the computer was removed or got a new key. */
export class KeyRefused extends Error {}

/**
 * @typedef {object} Cloud
 * @property {string} baseUrl
 * @property {string} key
 * @property {(method: string, route: string, body?: unknown, timeoutMs?: number) => Promise<any>} call
 *   One call; answers its JSON, or null for an empty answer.
 * @property {(method: string, route: string, body?: unknown) => Promise<any>} callOnceMore
 *   A call that a dropped connection must not lose (a lost picture stays on the person's screen
 *   until the page changes again): on a network failure, such as a kept-alive connection the
 *   cloud had just closed, it goes out once more on a fresh one.
 */

/**
 * @param {string} baseUrl
 * @param {string} key
 * @returns {Cloud}
 */
export function cloudClient(baseUrl, key) {
  /** @type {Cloud['call']} */
  async function call(method, route, body, timeoutMs = 30_000) {
    const res = await fetch(baseUrl + route, {
      method,
      headers: { authorization: `Bearer ${key}`, ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    if (res.status === 401) throw new KeyRefused();
    if (!res.ok) throw new Error(`${method} ${route} answered ${res.status}`);
    const text = await res.text();
    return text ? JSON.parse(text) : null;
  }
  return {
    baseUrl,
    key,
    call,
    async callOnceMore(method, route, body) {
      try {
        return await call(method, route, body);
      } catch (error) {
        if (!(error instanceof TypeError)) throw error;
        return call(method, route, body);
      }
    },
  };
}
