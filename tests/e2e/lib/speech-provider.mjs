// @ts-check
// A stand-in for a speech provider's OpenAI-compatible transcription endpoint: it reads the
// multipart form as the real one does, keeps what it was sent, and answers a fixed text.
import { createServer } from 'node:http';

/** @param {string} text */
export async function startSpeechProvider(text) {
  /** @type {{ authorization?: string, language: FormDataEntryValue | null, type?: string, size?: number }[]} */
  const received = [];
  const server = createServer(async (req, res) => {
    /** @type {Buffer[]} */
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    if (req.method !== 'POST' || req.url !== '/v1/audio/transcriptions') {
      res.writeHead(404).end();
      return;
    }
    const form = await new Response(Buffer.concat(chunks), { headers: { 'content-type': req.headers['content-type'] ?? '' } }).formData();
    const file = /** @type {File | null} */ (form.get('file'));
    received.push({ authorization: req.headers.authorization, language: form.get('language'), type: file?.type, size: file?.size });
    res.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify({ text }));
  });
  await new Promise((/** @type {(value?: void) => void} */ resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
  return {
    url: `http://127.0.0.1:${port}/v1`,
    received,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
