import fastifyStatic from '@fastify/static';
import type { FastifyInstance, FastifyReply } from 'fastify';
import { existsSync } from 'node:fs';
import path from 'node:path';

const NOT_BUILT = 'The front end is not built yet. Build it with `make` (or `npm --prefix web run build`), then reload this page.\n';

/**
 * Paths served by this cloud itself; every other path belongs to the front end,
 * including `/auth/done`, where the browser version finishes its sign-in.
 */
export function isCloudPath(url: string): boolean {
  const pathname = url.split('?', 1)[0];
  return /^\/(api|auth|runner|hub|updates)(\/|$)/.test(pathname) && pathname !== '/auth/done';
}

/**
 * Serves the built front end from `root` with @fastify/static. A path that
 * names no file falls through to the not-found handler, which answers
 * `appPage` for the app's own routes.
 */
export function serveFrontEnd(app: FastifyInstance, root: string): void {
  app.register(fastifyStatic, {
    root: path.resolve(root),
    // Caching is decided per file below.
    cacheControl: false,
    setHeaders(reply, file) {
      // Hashed build output never changes; everything else is checked on every load.
      const immutable = file.includes(`${path.sep}assets${path.sep}`);
      reply.header('cache-control', immutable ? 'public, max-age=31536000, immutable' : 'no-cache');
      reply.header('x-content-type-options', 'nosniff');
    },
  });
}

/**
 * The answer for a path that names no file. A path without a file extension
 * is a route of the single-page app and gets `index.html`; a missing file with
 * an extension (a stale asset) is a 404, so a script never receives HTML.
 */
export function appPage(root: string, url: string, reply: FastifyReply): FastifyReply {
  if (!existsSync(path.join(root, 'index.html'))) {
    return reply.code(503).type('text/plain; charset=utf-8').send(NOT_BUILT);
  }
  if (path.posix.extname(url.split('?', 1)[0]) !== '') return pageNotFound(reply);
  return reply.sendFile('index.html');
}

/** A page path that this server does not serve; it says no more than that. */
export const pageNotFound = (reply: FastifyReply) => reply.code(404).type('text/plain; charset=utf-8').send('Not found.\n');
