import { createReadStream, statSync } from "node:fs";
import type { ServerResponse } from "node:http";
import path from "node:path";

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".txt": "text/plain; charset=utf-8",
  ".map": "application/json; charset=utf-8",
};

const NOT_BUILT =
  "The front end is not built yet. Build it with `make` (or `npm --prefix web run build`), then reload this page.\n";

function isFile(file: string): boolean {
  try {
    return statSync(file).isFile();
  } catch {
    return false;
  }
}

/**
 * Serves the built front end from `root`. A path that names no file and has no
 * file extension is a route of the single-page app and gets `index.html`; a
 * missing file with an extension (a stale asset) is a 404, so a script never
 * receives HTML. `pathname` is the raw URL path.
 */
export function serveStatic(root: string, pathname: string, res: ServerResponse, head: boolean): void {
  const index = path.join(root, "index.html");
  if (!isFile(index)) {
    res.writeHead(503, { "content-type": "text/plain; charset=utf-8" }).end(NOT_BUILT);
    return;
  }
  const file = resolveInside(root, pathname);
  if (file && isFile(file)) return sendFile(file, res, head);
  if (file === null || path.extname(pathname) !== "") {
    res.writeHead(404, { "content-type": "text/plain; charset=utf-8" }).end("Not found.\n");
    return;
  }
  sendFile(index, res, head);
}

/** The file a URL path names inside `root`, or null when it would leave it or is malformed. */
export function resolveInside(root: string, pathname: string): string | null {
  let decoded: string;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  if (decoded.includes("\0") || decoded.includes("\\")) return null;
  const base = path.resolve(root);
  const file = path.resolve(base, "." + path.posix.normalize("/" + decoded));
  return file === base || file.startsWith(base + path.sep) ? file : null;
}

function sendFile(file: string, res: ServerResponse, head: boolean): void {
  const type = CONTENT_TYPES[path.extname(file).toLowerCase()] ?? "application/octet-stream";
  // Hashed build output never changes; everything else is checked on every load.
  const immutable = file.includes(`${path.sep}assets${path.sep}`);
  res.writeHead(200, {
    "content-type": type,
    "content-length": statSync(file).size,
    "cache-control": immutable ? "public, max-age=31536000, immutable" : "no-cache",
    "x-content-type-options": "nosniff",
  });
  if (head) {
    res.end();
    return;
  }
  createReadStream(file).pipe(res);
}
