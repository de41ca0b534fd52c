import type { FastifyCorsOptions } from '@fastify/cors';
import type { FastifyRequest } from 'fastify';

/**
 * Pages on other origins that may call this server: the desktop program's page
 * and the front end's development server. The browser version served by this
 * server itself is same-origin and needs no CORS.
 */
export const ALLOWED_ORIGINS: readonly string[] = ['marn://app', 'http://127.0.0.1:5190'];

/**
 * What @fastify/cors answers for an allowed origin. For any other origin it
 * adds nothing and hands a preflight on to the not-found handler.
 */
export const CORS_OPTIONS: FastifyCorsOptions = {
  origin: (origin, done) => done(null, origin !== undefined && ALLOWED_ORIGINS.includes(origin)),
  methods: ['GET', 'POST', 'PUT', 'PATCH', 'DELETE'],
  allowedHeaders: ['authorization', 'content-type', 'x-marn-workspace'],
  maxAge: 600,
};

/**
 * A preflight that reached the not-found handler: @fastify/cors hands on the
 * preflights of origins it does not allow, and they are refused.
 */
export const isPreflight = (request: FastifyRequest) => request.method === 'OPTIONS' && request.headers['access-control-request-method'] !== undefined;
