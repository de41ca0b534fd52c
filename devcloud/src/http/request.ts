import type { IncomingMessage, ServerResponse } from "node:http";
import { ApiFailure } from "./errors.ts";
import { asObject, type Body } from "./validate.ts";

/** Bodies above this size are refused before they are read to the end. */
const BODY_LIMIT = 256 * 1024;

export interface Request {
  params: Record<string, string>;
  query: URLSearchParams;
  /** This server's own origin as the client addressed it, e.g. `http://127.0.0.1:8787`. */
  origin: string;
  raw: IncomingMessage;
  res: ServerResponse;
  /** Reads the body as a JSON object. */
  json(): Promise<Body>;
  /** Reads the body as an HTML form. */
  form(): Promise<URLSearchParams>;
}

/** A handler answers a status and a JSON body, or `HANDLED` when it wrote the response itself. */
export type Reply = { status: number; body?: unknown } | typeof HANDLED;
export const HANDLED = Symbol("handled");

export const ok = (body: unknown): Reply => ({ status: 200, body });
export const noContent = (): Reply => ({ status: 204 });

export async function readBody(req: IncomingMessage): Promise<string> {
  const declared = Number(req.headers["content-length"] ?? 0);
  if (declared > BODY_LIMIT) throw tooLarge();
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > BODY_LIMIT) throw tooLarge();
    chunks.push(chunk);
  }
  return Buffer.concat(chunks).toString("utf8");
}

export async function readJson(req: IncomingMessage): Promise<Body> {
  const text = await readBody(req);
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new ApiFailure(400, "invalid_json", "The body is not valid JSON.");
  }
  return asObject(value);
}

const tooLarge = () => new ApiFailure(413, "too_large", `The body is larger than ${BODY_LIMIT} bytes.`);

export function sendJson(res: ServerResponse, status: number, body?: unknown): void {
  if (body === undefined) {
    res.writeHead(status).end();
    return;
  }
  const text = JSON.stringify(body);
  res.writeHead(status, {
    "content-type": "application/json; charset=utf-8",
    "content-length": Buffer.byteLength(text),
    "cache-control": "no-store",
  });
  res.end(text);
}
