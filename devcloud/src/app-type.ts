import type { TypeBoxTypeProvider } from '@fastify/type-provider-typebox';
import type { FastifyBaseLogger, FastifyInstance } from 'fastify';
import type { IncomingMessage, Server, ServerResponse } from 'node:http';
import type { Cloud } from './cloud.ts';

/** The server with the contract's TypeBox schemas on its routes, so handlers see typed bodies and answers. */
export type App = FastifyInstance<Server, IncomingMessage, ServerResponse, FastifyBaseLogger, TypeBoxTypeProvider>;

declare module 'fastify' {
  interface FastifyInstance {
    /** Everything the routes and the demo bots work with; tests and the benchmark reach in here. */
    cloud: Cloud;
  }
}
