import type { ServerResponse } from "node:http";
import type { Cloud } from "../cloud.ts";
import { pkceChallenge, randomId, randomSecret, sha256 } from "../crypto.ts";
import { findPersonByEmail } from "../data/people.ts";
import { createPersonWithWorkspace } from "../demo/seed.ts";
import { ALLOWED_ORIGINS } from "../http/cors.ts";
import { ApiFailure, invalidInput } from "../http/errors.ts";
import { HANDLED, noContent, ok, type Reply, type Request } from "../http/request.ts";
import type { Router } from "../http/router.ts";
import { text } from "../http/validate.ts";
import { bearerToken } from "./member.ts";
import { messagePage, signInPage } from "./page.ts";

/** How long the sign-in page of one attempt stays usable. */
const LOGIN_TTL_MS = 10 * 60_000;
/** How long a code handed to `returnTo` may wait for its exchange. */
const CODE_TTL_MS = 5 * 60_000;
const BASE64URL_43 = /^[A-Za-z0-9_-]{43}$/;
const EMAIL = /^[^\s@<>"]+@[^\s@<>"]+\.[^\s@<>"]+$/;
const DESKTOP_CALLBACK = /^http:\/\/127\.0\.0\.1:([1-9]\d{0,4})\/callback$/;

interface LoginRow {
  id: string;
  challenge: string;
  return_to: string;
  state: "open" | "allowed" | "denied" | "used";
  email: string | null;
  code_hash: string | null;
  code_issued_at: number | null;
  created_at: number;
}

/**
 * Where a sign-in may send the browser back to: the desktop program's loopback
 * listener, or `/auth/done` of a page origin that runs the browser version.
 */
export function allowedReturnTo(returnTo: string, ownOrigin: string): boolean {
  const callback = DESKTOP_CALLBACK.exec(returnTo);
  if (callback) return Number(callback[1]) <= 65535;
  const pageOrigins = [ownOrigin, ...[...ALLOWED_ORIGINS].filter((origin) => origin.startsWith("http://"))];
  return pageOrigins.some((origin) => returnTo === `${origin}/auth/done`);
}

const invalidGrant = (reason: string) =>
  new ApiFailure(400, "invalid_grant", "The sign-in could not be completed. Please sign in again.", reason);

export function authRoutes(router: Router, cloud: Cloud): void {
  const { db, clock } = cloud;

  const openLogin = (loginId: string): LoginRow | undefined => {
    const login = db.prepare("SELECT * FROM logins WHERE id = ?").get(loginId) as LoginRow | undefined;
    return login && login.state === "open" && clock.now() - login.created_at <= LOGIN_TTL_MS ? login : undefined;
  };

  router.add("POST", "/auth/desktop/start", async (req) => {
    const body = await req.json();
    const challenge = text(body, "challenge", { max: 43, pattern: BASE64URL_43 });
    const returnTo = text(body, "returnTo", { max: 300 });
    if (!allowedReturnTo(returnTo, req.origin)) {
      throw invalidInput("returnTo", "returnTo must be the desktop program's loopback callback or a page's /auth/done.");
    }
    const loginId = randomId("l_", 22);
    db.prepare("INSERT INTO logins (id, challenge, return_to, created_at) VALUES (?, ?, ?, ?)").run(
      loginId,
      challenge,
      returnTo,
      clock.now(),
    );
    return ok({ loginId, loginUrl: `${req.origin}/auth/login/${loginId}` });
  });

  router.add("GET", "/auth/login/:id", (req) => {
    const login = openLogin(req.params.id);
    if (!login) return html(req.res, 404, messagePage("Sign-in link expired", "Start signing in again in the app."));
    return html(req.res, 200, signInPage(login.id, "", ""), login.return_to);
  });

  router.add("POST", "/auth/login/:id", async (req) => {
    const login = openLogin(req.params.id);
    if (!login) return html(req.res, 404, messagePage("Sign-in link expired", "Start signing in again in the app."));
    const form = await req.form();
    const back = new URL(login.return_to);
    back.searchParams.set("state", login.id);
    if (form.get("decision") === "deny") {
      db.prepare("UPDATE logins SET state = 'denied' WHERE id = ?").run(login.id);
      back.searchParams.set("error", "denied");
      return redirect(req.res, back.href);
    }
    const email = (form.get("email") ?? "").trim().toLowerCase();
    if (form.get("decision") !== "allow" || email.length > 254 || !EMAIL.test(email)) {
      return html(req.res, 400, signInPage(login.id, email, "Enter a valid e-mail address."), login.return_to);
    }
    const code = randomSecret();
    db.prepare(
      "UPDATE logins SET state = 'allowed', email = ?, code_hash = ?, code_issued_at = ? WHERE id = ?",
    ).run(email, sha256(code), clock.now(), login.id);
    back.searchParams.set("code", code);
    return redirect(req.res, back.href);
  });

  router.add("POST", "/auth/desktop/exchange", async (req) => {
    const body = await req.json();
    const loginId = text(body, "loginId", { min: 1, max: 64 });
    const code = text(body, "code", { min: 1, max: 64 });
    const secret = text(body, "secret", { min: 43, max: 128, pattern: /^[A-Za-z0-9._~-]+$/ });
    const device = text(body, "device", { min: 1, max: 40, trim: true });
    const login = db.prepare("SELECT * FROM logins WHERE id = ?").get(loginId) as LoginRow | undefined;
    if (!login || !login.code_hash || sha256(code) !== login.code_hash) throw invalidGrant("code");
    if (login.state !== "allowed") throw invalidGrant("code_used");
    // A code is good for one exchange, whatever its outcome.
    db.prepare("UPDATE logins SET state = 'used' WHERE id = ?").run(login.id);
    if (clock.now() - login.code_issued_at! > CODE_TTL_MS) throw invalidGrant("code_expired");
    if (pkceChallenge(secret) !== login.challenge) throw invalidGrant("secret");
    const token = randomSecret();
    db.transaction(() => {
      const person = findPersonByEmail(db, login.email!) ?? createPersonWithWorkspace(cloud, login.email!);
      db.prepare("INSERT INTO sessions (token_hash, person_id, device, created_at) VALUES (?, ?, ?, ?)").run(
        sha256(token),
        person.id,
        device,
        clock.now(),
      );
    })();
    return ok({ token });
  });

  router.add("POST", "/auth/logout", (req) => {
    const token = bearerToken(req.raw);
    if (token) db.prepare("DELETE FROM sessions WHERE token_hash = ?").run(sha256(token));
    return noContent();
  });

  router.add("GET", "/auth/config", (req) => ok({ hubUrl: `${req.origin}/hub`, registerUrl: `${req.origin}/hub/register` }));

  // The account service is outside this local cloud; its pages only say so.
  const hubPage = (req: Request) =>
    html(
      req.res,
      200,
      messagePage(
        "Ulvarion account",
        "The account service is not part of this local cloud. To sign in, enter any e-mail address on the sign-in page.",
      ),
    );
  router.add("GET", "/hub", hubPage);
  router.add("GET", "/hub/:page", hubPage);
}

/** An HTML answer; a sign-in form may only post to this server and redirect to its `returnTo`. */
function html(res: ServerResponse, status: number, body: string, returnTo?: string): Reply {
  const formTargets = returnTo ? `'self' ${new URL(returnTo).origin}` : "'self'";
  res.writeHead(status, {
    "content-type": "text/html; charset=utf-8",
    "cache-control": "no-store",
    "content-security-policy": `default-src 'none'; style-src 'unsafe-inline'; form-action ${formTargets}; frame-ancestors 'none'`,
    "referrer-policy": "no-referrer",
  });
  res.end(body);
  return HANDLED;
}

function redirect(res: ServerResponse, location: string): Reply {
  res.writeHead(303, { location, "cache-control": "no-store", "referrer-policy": "no-referrer" }).end();
  return HANDLED;
}
