import type { IncomingMessage } from "node:http";
import type { Cloud } from "../cloud.ts";
import { sha256 } from "../crypto.ts";
import type { Db } from "../db.ts";
import { roleIn, workspacesOf, type PersonRow, type Role } from "../data/people.ts";
import { forbidden, unauthorized } from "../http/errors.ts";
import type { Handler } from "../http/router.ts";
import type { Reply, Request } from "../http/request.ts";

/** The signed-in person acting in one of their workspaces. */
export interface Member {
  person: PersonRow;
  workspaceId: string;
  role: Role;
}

export function bearerToken(req: IncomingMessage): string | undefined {
  return /^Bearer ([\w.~+/=-]+)$/.exec(req.headers.authorization ?? "")?.[1];
}

export function personOfToken(db: Db, token: string): PersonRow | undefined {
  return db
    .prepare("SELECT p.id, p.email, p.name FROM sessions s JOIN people p ON p.id = s.person_id WHERE s.token_hash = ?")
    .get(sha256(token)) as PersonRow | undefined;
}

/**
 * Checks the session token and the chosen workspace (`x-marn-workspace`).
 * Without that header the person's first workspace is used, which is how the
 * first bootstrap after sign-in finds it.
 */
export function authenticate(db: Db, req: IncomingMessage): Member {
  const token = bearerToken(req);
  const person = token === undefined ? undefined : personOfToken(db, token);
  if (!person) throw unauthorized();
  const wanted = req.headers["x-marn-workspace"];
  if (typeof wanted === "string" && wanted !== "") {
    const role = roleIn(db, wanted, person.id);
    if (!role) throw forbidden("You are not a member of this workspace.");
    return { person, workspaceId: wanted, role };
  }
  const first = workspacesOf(db, person.id)[0];
  if (!first) throw forbidden("You belong to no workspace.");
  return { person, workspaceId: first.id, role: first.role };
}

export type MemberHandler = (req: Request, member: Member) => Reply | Promise<Reply>;

/** Wraps a handler of an `/api/` route with the session and workspace check. */
export const asMember =
  (cloud: Cloud, handler: MemberHandler): Handler =>
  (req) =>
    handler(req, authenticate(cloud.db, req.raw));

export const isAdmin = (member: Member) => member.role === "owner" || member.role === "admin";
