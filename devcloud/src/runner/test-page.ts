import type { App } from '../app-type.ts';

/**
 * A small page with a field and a button, for trying the remote browser on one
 * machine: clicking the button writes the field's text into the title.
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
</style>
<input id="field" aria-label="Text">
<button id="send" type="button">Send</button>
<p id="shown">Nothing sent yet</p>
<script>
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
