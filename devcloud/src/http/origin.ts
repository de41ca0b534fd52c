import type { FastifyRequest } from 'fastify';
import { ApiFailure } from './errors.ts';

/**
 * Names this server answers to: loopback, and the names containers use for the
 * host. Any other Host header is refused, so a foreign site cannot reach this
 * server through a name of its own that resolves to 127.0.0.1.
 */
const ALLOWED_HOST = /^(127\.0\.0\.1|localhost|\[::1\]|host\.docker\.internal|host\.containers\.internal)(:\d{1,5})?$/;

/** The first check of every request. */
export async function loopbackOnly(request: FastifyRequest): Promise<void> {
  if (!ALLOWED_HOST.test(request.headers.host ?? '')) {
    throw new ApiFailure(400, 'invalid_host', 'This server answers on loopback only.');
  }
}

/** This server's own origin as the client addressed it, e.g. `http://127.0.0.1:8787`. */
export const ownOrigin = (request: FastifyRequest) => `http://${request.headers.host}`;
