import type { FastifyReply } from 'fastify';
import Type from 'typebox';
import { AuthConfig, ById, LoginExchange, LoginStart } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import type { Cloud } from '../cloud.ts';
import { pkceChallenge, randomId, randomSecret, sha256 } from '../crypto.ts';
import { allowLogin, denyLogin, getLogin, insertLogin, useLogin, type LoginRow } from '../data/logins.ts';
import { findPersonByEmail } from '../data/people.ts';
import { deleteSession, insertSession } from '../data/sessions.ts';
import { createPersonWithWorkspace } from '../demo/seed.ts';
import { ALLOWED_ORIGINS } from '../http/cors.ts';
import { ApiFailure, invalidInput } from '../http/errors.ts';
import { ownOrigin } from '../http/origin.ts';
import { bearerToken } from './member.ts';
import { messagePage, signInPage } from './page.ts';

/** How long the sign-in page of one attempt stays usable. */
const LOGIN_TTL_MS = 10 * 60_000;
/** How long a code handed to `returnTo` may wait for its exchange. */
const CODE_TTL_MS = 5 * 60_000;
const EMAIL = /^[^\s@<>"]+@[^\s@<>"]+\.[^\s@<>"]+$/;
const DESKTOP_CALLBACK = /^http:\/\/127\.0\.0\.1:([1-9]\d{0,4})\/callback$/;

/** What the sign-in page posts: the address, and which button was pressed. */
const SignInForm = Type.Object({ email: Type.Optional(Type.String()), decision: Type.Enum(['allow', 'deny']) }, { additionalProperties: false });

/**
 * Where a sign-in may send the browser back to: the desktop program's loopback
 * listener, or `/auth/done` of a page origin that runs the browser version.
 */
export function allowedReturnTo(returnTo: string, ownOrigin: string): boolean {
  const callback = DESKTOP_CALLBACK.exec(returnTo);
  if (callback) return Number(callback[1]) <= 65535;
  const pageOrigins = [ownOrigin, ...ALLOWED_ORIGINS.filter((origin) => origin.startsWith('http://'))];
  return pageOrigins.some((origin) => returnTo === `${origin}/auth/done`);
}

const invalidGrant = (reason: string) => new ApiFailure(400, 'invalid_grant', 'The sign-in could not be completed. Please sign in again.', reason);

const expiredPage = (reply: FastifyReply) => html(reply, 404, messagePage('Sign-in link expired', 'Start signing in again in the app.'));

export function authRoutes(app: App, cloud: Cloud): void {
  const { db, clock } = cloud;

  // The sign-in page posts an HTML form; its fields arrive as an object of texts.
  app.addContentTypeParser('application/x-www-form-urlencoded', { parseAs: 'string' }, (_request, body, done) => {
    done(null, Object.fromEntries(new URLSearchParams(body as string)));
  });

  const openLogin = (loginId: string): LoginRow | undefined => {
    const login = getLogin(db, loginId);
    return login && login.state === 'open' && clock.now() - login.created_at <= LOGIN_TTL_MS ? login : undefined;
  };

  app.post('/auth/desktop/start', { schema: { body: LoginStart.body, response: { 200: LoginStart.answer } } }, async (request) => {
    const { challenge, returnTo } = request.body;
    const origin = ownOrigin(request);
    if (!allowedReturnTo(returnTo, origin)) {
      throw invalidInput('returnTo', "returnTo must be the desktop program's loopback callback or a page's /auth/done.");
    }
    const loginId = randomId('l_', 22);
    insertLogin(db, loginId, challenge, returnTo, clock.now());
    return { loginId, loginUrl: `${origin}/auth/login/${loginId}` };
  });

  app.get('/auth/login/:id', { schema: { params: ById } }, async (request, reply) => {
    const login = openLogin(request.params.id);
    if (!login) return expiredPage(reply);
    return html(reply, 200, signInPage(login.id, '', ''), login.return_to);
  });

  app.post('/auth/login/:id', { schema: { params: ById, body: SignInForm } }, async (request, reply) => {
    const login = openLogin(request.params.id);
    if (!login) return expiredPage(reply);
    const back = new URL(login.return_to);
    back.searchParams.set('state', login.id);
    if (request.body.decision === 'deny') {
      denyLogin(db, login.id);
      back.searchParams.set('error', 'denied');
      return redirect(reply, back.href);
    }
    const email = (request.body.email ?? '').trim().toLowerCase();
    if (email.length > 254 || !EMAIL.test(email)) {
      return html(reply, 400, signInPage(login.id, email, 'Enter a valid e-mail address.'), login.return_to);
    }
    const code = randomSecret();
    allowLogin(db, login.id, email, sha256(code), clock.now());
    back.searchParams.set('code', code);
    return redirect(reply, back.href);
  });

  app.post('/auth/desktop/exchange', { schema: { body: LoginExchange.body, response: { 200: LoginExchange.answer } } }, async (request) => {
    const { loginId, code, secret } = request.body;
    const device = request.body.device.trim();
    const login = getLogin(db, loginId);
    if (!login?.code_hash || sha256(code) !== login.code_hash) throw invalidGrant('code');
    if (login.state !== 'allowed') throw invalidGrant('code_used');
    // A code is good for one exchange, whatever its outcome.
    useLogin(db, login.id);
    if (clock.now() - login.code_issued_at! > CODE_TTL_MS) throw invalidGrant('code_expired');
    if (pkceChallenge(secret) !== login.challenge) throw invalidGrant('secret');
    const token = randomSecret();
    db.transaction(() => {
      const person = findPersonByEmail(db, login.email!) ?? createPersonWithWorkspace(cloud, login.email!);
      insertSession(db, token, person.id, device, clock.now());
    })();
    return { token };
  });

  app.post('/auth/logout', async (request, reply) => {
    const token = bearerToken(request.headers);
    if (token) {
      deleteSession(db, token);
      cloud.events.end({ session: sha256(token) });
    }
    return reply.code(204).send();
  });

  app.get('/auth/config', { schema: { response: { 200: AuthConfig.answer } } }, async (request) => {
    const origin = ownOrigin(request);
    return { hubUrl: `${origin}/hub`, registerUrl: `${origin}/hub/register` };
  });

  // The account service is outside this local cloud; its pages only say so.
  const hubPage = async (_request: unknown, reply: FastifyReply) =>
    html(
      reply,
      200,
      messagePage('Ulvarion account', 'The account service is not part of this local cloud. To sign in, enter any e-mail address on the sign-in page.'),
    );
  app.get('/hub', hubPage);
  app.get('/hub/:page', { schema: { params: Type.Object({ page: Type.String() }) } }, hubPage);
}

/** An HTML answer; a sign-in form may only post to this server and redirect to its `returnTo`. */
function html(reply: FastifyReply, status: number, body: string, returnTo?: string): FastifyReply {
  const formTargets = returnTo ? `'self' ${new URL(returnTo).origin}` : "'self'";
  return reply
    .code(status)
    .headers({
      'content-type': 'text/html; charset=utf-8',
      'cache-control': 'no-store',
      'content-security-policy': `default-src 'none'; style-src 'unsafe-inline'; form-action ${formTargets}; frame-ancestors 'none'`,
      'referrer-policy': 'no-referrer',
    })
    .send(body);
}

function redirect(reply: FastifyReply, location: string): FastifyReply {
  return reply.code(303).headers({ location, 'cache-control': 'no-store', 'referrer-policy': 'no-referrer' }).send();
}
