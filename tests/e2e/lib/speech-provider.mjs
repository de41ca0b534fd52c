// A stand-in for a speech provider's OpenAI-compatible transcription endpoint: it reads the
// multipart form as the real one does, keeps what it was sent, and answers a fixed text.
import { createServer } from 'node:http';

export async function startSpeechProvider(text) {
  const received = [];
  const server = createServer(async (req, res) => {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    if (req.method !== 'POST' || req.url !== '/v1/audio/transcriptions') {
      res.writeHead(404).end();
      return;
    }
    const form = await new Response(Buffer.concat(chunks), { headers: { 'content-type': req.headers['content-type'] ?? '' } }).formData();
    const file = form.get('file');
    received.push({ authorization: req.headers.authorization, language: form.get('language'), type: file.type, size: file.size });
    res.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify({ text }));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/v1`,
    received,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
