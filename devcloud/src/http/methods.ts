import type { FastifyInstance } from 'fastify';
import { methodNotAllowed } from './errors.ts';
import { isCloudPath } from './front-end.ts';

const METHODS = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE'];

/**
 * Fastify answers 404 for a method that a path does not take; this cloud
 * answers 405 on its own paths. The routes are noted as they are added; the
 * plugin answered here, registered after all of them, adds the missing methods.
 */
export function refuseOtherMethods(app: FastifyInstance) {
  const taken = new Map<string, Set<string>>();
  app.addHook('onRoute', (route) => {
    if (!isCloudPath(route.url)) return;
    const methods = taken.get(route.url) ?? new Set<string>();
    for (const method of [route.method].flat()) methods.add(method);
    taken.set(route.url, methods);
  });
  return async (instance: FastifyInstance) => {
    for (const [url, methods] of [...taken]) {
      const others = METHODS.filter((method) => !methods.has(method));
      if (others.length === 0) continue;
      instance.route({
        method: others,
        url,
        handler: async (request) => {
          throw methodNotAllowed(request.method);
        },
      });
    }
  };
}
