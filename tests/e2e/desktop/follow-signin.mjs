// @ts-check
// What a person does in the browser the program opened: enter an e-mail address on the dev
// cloud's sign-in page, allow, and follow the redirect back to the program's loopback listener.
const [loginUrl] = process.argv.slice(2);
const form = new URLSearchParams({ email: process.env.MARN_TEST_EMAIL ?? 'desk@example.com', decision: process.env.MARN_TEST_DECISION ?? 'allow' });
const page = await fetch(loginUrl);
if (!page.ok) throw new Error(`sign-in page answered ${page.status}`);
const posted = await fetch(loginUrl, {
  method: 'POST',
  headers: { 'content-type': 'application/x-www-form-urlencoded', origin: new URL(loginUrl).origin },
  body: form,
  redirect: 'manual',
});
const back = posted.headers.get('location');
if (!back) throw new Error(`sign-in page answered ${posted.status} without a redirect`);
await fetch(back);
