import type { App } from '../app-type.ts';

/**
 * A small page with a field and a button, for trying the remote browser on one
 * machine: clicking the button writes the field's text into the title. It is
 * long enough to scroll; with `?moving` its line of text moves without end.
 */
const PAGE = `<!doctype html>
<html lang="en">
<meta charset="utf-8">
<title>Test page</title>
<style>
  body { margin: 0; font: 24px sans-serif; background: #fff; }
  input { position: absolute; left: 100px; top: 50px; width: 400px; height: 60px; font-size: 24px; }
  button { position: absolute; left: 100px; top: 200px; width: 300px; height: 100px; font-size: 24px; }
  p { position: absolute; left: 100px; top: 360px; }
  main { position: absolute; left: 0; right: 0; top: 500px; height: 4000px; background: repeating-linear-gradient(#fff 0 100px, #dde 100px 200px); }
  .moving p { animation: slide 1s linear infinite alternate; }
  @keyframes slide { to { transform: translateX(600px); } }
</style>
<input id="field" aria-label="Text">
<button id="send" type="button">Send</button>
<p id="shown">Nothing sent yet</p>
<main></main>
<script>
  if (new URLSearchParams(location.search).has('moving')) document.documentElement.classList.add('moving');
  document.getElementById('send').addEventListener('click', () => {
    const text = document.getElementById('field').value;
    document.getElementById('shown').textContent = 'Sent: ' + text;
    document.title = 'Sent: ' + text;
  });
</script>
</html>`;

export function testPageRoutes(app: App): void {
  app.get('/demo/browser-test', async (_request, reply) => reply.type('text/html; charset=utf-8').send(PAGE));
}
