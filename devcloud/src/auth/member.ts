import type { FastifyInstance, FastifyRequest } from 'fastify';
import type { IncomingHttpHeaders } from 'node:http';
import { personOfToken } from '../data/sessions.ts';
import { roleIn, workspacesOf, type PersonRow, type Role } from '../data/people.ts';
import type { Db } from '../db.ts';
import { forbidden, unauthorized } from '../http/errors.ts';

/** The signed-in person acting in one of their workspaces. */
export interface Member {
  person: PersonRow;
  workspaceId: string;
  role: Role;
}

export function bearerToken(headers: IncomingHttpHeaders): string | undefined {
  return /^Bearer ([\w.~+/=-]+)$/.exec(headers.authorization ?? '')?.[1];
}

/**
 * Checks the session token and the chosen workspace (`x-marn-workspace`).
 * Without that header the person's first workspace is used, which is how the
 * first bootstrap after sign-in finds it.
 */
export function authenticate(db: Db, headers: IncomingHttpHeaders): Member {
  const token = bearerToken(headers);
  const person = token === undefined ? undefined : personOfToken(db, token);
  if (!person) throw unauthorized();
  const wanted = headers['x-marn-workspace'];
  if (typeof wanted === 'string' && wanted !== '') {
    const role = roleIn(db, wanted, person.id);
    if (!role) throw forbidden('You are not a member of this workspace.');
    return { person, workspaceId: wanted, role };
  }
  const first = workspacesOf(db, person.id)[0];
  if (!first) throw forbidden('You belong to no workspace.');
  return { person, workspaceId: first.id, role: first.role };
}

/**
 * Every route of `api` checks the session and workspace first, before its
 * body is read; its handler finds the result with `memberOf`.
 */
export function requireMember(api: FastifyInstance, db: Db): void {
  api.decorateRequest('member', null);
  api.addHook('onRequest', async (request) => {
    request.setDecorator('member', authenticate(db, request.headers));
  });
}

export const memberOf = (request: FastifyRequest): Member => request.getDecorator<Member>('member');

export const isAdmin = (member: Pick<Member, 'role'>) => member.role === 'owner' || member.role === 'admin';
