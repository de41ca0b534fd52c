// Runs the dev cloud for one browser test: on the given port, with the given database,
// serving the front end built for that port.
import { createServer } from "node:http";
import { buildApp } from "../../../devcloud/src/app.ts";
import { openDatabase } from "../../../devcloud/src/db.ts";
import { serveStatic } from "../../../devcloud/src/http/static.ts";

const webRoot = process.env.MARN_WEB_ROOT!;
const db = openDatabase(process.env.MARN_CLOUD_DB ?? ":memory:");
const app = buildApp({ db, webRoot });
// The dev cloud keeps every /auth path for itself, but the browser version returns
// from sign-in to its own page at /auth/done.
const server = createServer((req, res) => {
  const { pathname } = new URL(req.url ?? "/", "http://localhost");
  if (req.method === "GET" && pathname === "/auth/done") return serveStatic(webRoot, "/", res, false);
  return app.handle(req, res);
});
server.listen(Number(process.env.MARN_CLOUD_PORT), "127.0.0.1", () => console.log("listening"));

process.on("SIGTERM", () => {
  app.close();
  server.closeAllConnections();
  server.close(() => {
    db.close();
    process.exit(0);
  });
});
