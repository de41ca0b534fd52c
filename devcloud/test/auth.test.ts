import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { call, pkcePair, shiftingClock, signIn, startCloud, startSignIn, type TestCloud } from './helpers.ts';

const clock = shiftingClock();
let cloud: TestCloud;
before(async () => (cloud = await startCloud({ clock })));
after(() => cloud.close());

const exchange = (loginId: string, code: string | null, secret: string) =>
  call(cloud.url, 'POST', '/auth/desktop/exchange', { body: { loginId, code, secret, device: 'Desktop-App' } });

describe('desktop sign-in with PKCE', () => {
  test('a good secret gets a session that opens the new workspace with demo content', async () => {
    const { loginId, secret, status, location } = await startSignIn(cloud.url, 'grace.hopper@example.org');
    assert.equal(status, 303);
    assert.equal(location.origin + location.pathname, 'http://127.0.0.1:45678/callback');
    assert.equal(location.searchParams.get('state'), loginId);
    const answer = await exchange(loginId, location.searchParams.get('code'), secret);
    assert.equal(answer.status, 200);
    assert.match(answer.body.token, /^[A-Za-z0-9_-]{43}$/);
    const stored = cloud.db.prepare('SELECT token_hash FROM sessions').pluck().all() as string[];
    assert.ok(!stored.includes(answer.body.token), 'only a hash of the token is stored');

    const boot = await call(cloud.url, 'GET', '/api/bootstrap', { token: answer.body.token });
    assert.equal(boot.status, 200);
    assert.equal(boot.body.role, 'owner');
    assert.equal(boot.body.people[0].name, 'Grace Hopper');
    assert.ok(boot.body.bots.length >= 2 && boot.body.chats.length > boot.body.bots.length);
  });

  test('a wrong secret is refused and uses the code up', async () => {
    const { loginId, secret, location } = await startSignIn(cloud.url, 'mallory@example.org');
    const code = location.searchParams.get('code');
    const wrong = await exchange(loginId, code, pkcePair().secret);
    assert.deepEqual([wrong.status, wrong.body.error, wrong.body.reason], [400, 'invalid_grant', 'secret']);
    const retry = await exchange(loginId, code, secret);
    assert.deepEqual([retry.status, retry.body.reason], [400, 'code_used']);
  });

  test('a code works once, and only within five minutes', async () => {
    const first = await startSignIn(cloud.url, 'ada.lovelace@example.org');
    const code = first.location.searchParams.get('code');
    assert.equal((await exchange(first.loginId, code, first.secret)).status, 200);
    const reused = await exchange(first.loginId, code, first.secret);
    assert.deepEqual([reused.status, reused.body.reason], [400, 'code_used']);

    const late = await startSignIn(cloud.url, 'ada.lovelace@example.org');
    clock.advance(5 * 60_000 + 1000);
    const expired = await exchange(late.loginId, late.location.searchParams.get('code'), late.secret);
    assert.deepEqual([expired.status, expired.body.reason], [400, 'code_expired']);
  });

  test('an invented code or login is refused', async () => {
    const { loginId, secret } = await startSignIn(cloud.url, 'ada.lovelace@example.org');
    assert.equal((await exchange(loginId, 'x'.repeat(43), secret)).body.reason, 'code');
    assert.equal((await exchange('l_nothing', 'x'.repeat(43), secret)).body.reason, 'code');
  });

  test('declining sends the browser back with error=denied and the state', async () => {
    const { loginId, status, location } = await startSignIn(cloud.url, 'ada.lovelace@example.org', 'deny');
    assert.equal(status, 303);
    assert.equal(location.searchParams.get('error'), 'denied');
    assert.equal(location.searchParams.get('state'), loginId);
    assert.equal(location.searchParams.get('code'), null);
  });

  test("returnTo must be the loopback callback or a page's /auth/done", async () => {
    const cases: [string, number][] = [
      ['http://127.0.0.1:4444/callback', 200],
      [`${cloud.url}/auth/done`, 200],
      ['http://127.0.0.1:5190/auth/done', 200],
      ['https://evil.example/callback', 400],
      ['http://evil.example/auth/done', 400],
      ['http://localhost:4444/callback', 400],
      ['http://127.0.0.1:4444/callback?next=https://evil.example', 400],
      ['http://127.0.0.1:4444/other', 400],
      ['http://127.0.0.1:70000/callback', 400],
      ['http://127.0.0.1:4444/callback@evil.example', 400],
      ['marn://app/auth/done', 400],
    ];
    for (const [returnTo, status] of cases) {
      const answer = await call(cloud.url, 'POST', '/auth/desktop/start', {
        body: { challenge: pkcePair().challenge, returnTo },
      });
      assert.equal(answer.status, status, returnTo);
      if (status === 400) assert.equal(answer.body.reason, 'returnTo');
    }
  });

  test('the sign-in page refuses an address that is not one', async () => {
    const start = await call(cloud.url, 'POST', '/auth/desktop/start', {
      body: { challenge: pkcePair().challenge, returnTo: 'http://127.0.0.1:4444/callback' },
    });
    const page = await fetch(start.body.loginUrl);
    assert.match(await page.text(), /<form method="post"/);
    assert.match(page.headers.get('content-security-policy') ?? '', /frame-ancestors 'none'/);
    const res = await fetch(start.body.loginUrl, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: 'email=%3Cscript%3E&decision=allow',
      redirect: 'manual',
    });
    assert.equal(res.status, 400);
    const html = await res.text();
    assert.ok(!html.includes('<script>') && html.includes('&lt;script&gt;'), 'the input is escaped');
  });
});

describe('sessions and workspaces', () => {
  test('every /api/ call needs a valid session (401) and a workspace of the person (403)', async () => {
    const ada = await signIn(cloud.url, 'ada.lovelace@example.org');
    const bob = await signIn(cloud.url, 'bob@example.org');
    const cases: [string, Parameters<typeof call>[3], number, string][] = [
      ['no token', {}, 401, 'unauthorized'],
      ['unknown token', { token: 'A'.repeat(43) }, 401, 'unauthorized'],
      ['foreign workspace', { token: ada.token, workspace: bob.workspace }, 403, 'forbidden'],
      ['unknown workspace', { token: ada.token, workspace: 'w_nothing' }, 403, 'forbidden'],
      ['own workspace', { token: ada.token, workspace: ada.workspace }, 200, ''],
    ];
    for (const [name, options, status, error] of cases) {
      for (const path of ['/api/bootstrap', '/api/events']) {
        const answer = await fetch(cloud.url + path, {
          headers: {
            ...(options?.token ? { authorization: `Bearer ${options.token}` } : {}),
            ...(options?.workspace ? { 'x-marn-workspace': options.workspace } : {}),
          },
        });
        assert.equal(answer.status, status, `${name} ${path}`);
        if (error) assert.equal(((await answer.json()) as any).error, error, name);
        else await answer.body?.cancel();
      }
    }
  });

  test('after logout the token no longer works', async () => {
    const session = await signIn(cloud.url, 'carol@example.org');
    assert.equal((await call(cloud.url, 'POST', '/auth/logout', { token: session.token })).status, 204);
    assert.equal((await call(cloud.url, 'GET', '/api/bootstrap', { token: session.token })).status, 401);
  });

  test('a second sign-in of the same address finds the same person and workspace', async () => {
    const first = await signIn(cloud.url, 'dora@example.org');
    const second = await signIn(cloud.url, 'Dora@Example.org');
    assert.equal(second.me, first.me);
    assert.equal(second.workspace, first.workspace);
  });

  test('/auth/config names the account pages', async () => {
    const answer = await call(cloud.url, 'GET', '/auth/config');
    assert.equal(answer.body.hubUrl, `${cloud.url}/hub`);
    assert.equal(answer.body.registerUrl, `${cloud.url}/hub/register`);
  });
});
