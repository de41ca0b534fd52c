import type { IncomingMessage, ServerResponse } from "node:http";

/**
 * Pages on other origins that may call this server: the desktop program's page
 * and the front end's development server. The browser version served by this
 * server itself is same-origin and needs no CORS.
 */
export const ALLOWED_ORIGINS: ReadonlySet<string> = new Set(["marn://app", "http://127.0.0.1:5190"]);

const ALLOWED_METHODS = "GET, POST, PUT, PATCH, DELETE";
const ALLOWED_HEADERS = "authorization, content-type, x-marn-workspace";

/**
 * Adds the CORS headers for an allowed origin. Answers true when the request was
 * a preflight, which is then fully answered here.
 */
export function handleCors(req: IncomingMessage, res: ServerResponse): boolean {
  const origin = req.headers.origin;
  const allowed = origin !== undefined && ALLOWED_ORIGINS.has(origin);
  res.setHeader("vary", "origin");
  if (allowed) res.setHeader("access-control-allow-origin", origin);
  const preflight = req.method === "OPTIONS" && req.headers["access-control-request-method"] !== undefined;
  if (!preflight) return false;
  if (allowed) {
    res.setHeader("access-control-allow-methods", ALLOWED_METHODS);
    res.setHeader("access-control-allow-headers", ALLOWED_HEADERS);
    res.setHeader("access-control-max-age", "600");
  }
  res.writeHead(allowed ? 204 : 403).end();
  return true;
}
