import type { IncomingMessage, ServerResponse } from "node:http";
import { fileURLToPath } from "node:url";
import { approvalRoutes } from "./api/approvals.ts";
import { sessionRoutes } from "./api/bootstrap.ts";
import { botRoutes } from "./api/bots.ts";
import { callRoutes } from "./api/calls.ts";
import { chatRoutes } from "./api/chats.ts";
import { computerRoutes } from "./api/computers.ts";
import { authRoutes } from "./auth/routes.ts";
import { DEFAULT_PACE, monotonicStamps, type Clock, type Cloud, type Pace } from "./cloud.ts";
import type { Db } from "./db.ts";
import { DemoBots } from "./demo/bots.ts";
import { EventHub } from "./events.ts";
import { handleCors } from "./http/cors.ts";
import { ApiFailure, notFound } from "./http/errors.ts";
import { HANDLED, readBody, readJson, sendJson, type Request } from "./http/request.ts";
import { Router } from "./http/router.ts";
import { serveStatic } from "./http/static.ts";
import { RunnerHub } from "./runner/hub.ts";
import { runnerRoutes } from "./runner/routes.ts";
import { Tasks } from "./tasks.ts";

interface AppOptions {
  db: Db;
  clock?: Clock;
  /** The built front end; by default `web/dist` of this repository. */
  webRoot?: string;
  pace?: Partial<Pace>;
}

const DEFAULT_WEB_ROOT = fileURLToPath(new URL("../../web/dist", import.meta.url));

/**
 * Names this server answers to: loopback, and the names containers use for the
 * host. Any other Host header is refused, so a foreign site cannot reach this
 * server through a name of its own that resolves to 127.0.0.1.
 */
const ALLOWED_HOST = /^(127\.0\.0\.1|localhost|\[::1\]|host\.docker\.internal|host\.containers\.internal)(:\d{1,5})?$/;

/**
 * Paths served by this cloud itself; every other path belongs to the front end,
 * including `/auth/done`, where the browser version finishes its sign-in.
 */
const isCloudPath = (path: string) => /^\/(api|auth|runner|hub)(\/|$)/.test(path) && path !== "/auth/done";

export function buildApp({ db, clock = { now: () => Date.now() }, webRoot = DEFAULT_WEB_ROOT, pace }: AppOptions) {
  const events = new EventHub();
  const tasks = new Tasks();
  const cloud: Cloud = {
    db,
    clock,
    events,
    tasks,
    pace: { ...DEFAULT_PACE, ...pace },
    stamp: monotonicStamps(clock),
    publish: (workspaceId, event, personId) => events.publish(workspaceId, event, personId),
  };
  // No runner is connected to a server that just started.
  db.prepare("UPDATE computers SET status = 'offline' WHERE status = 'online'").run();

  const runners: RunnerHub = new RunnerHub(cloud, (job, result) => demo.jobDone(job, result));
  const demo = new DemoBots(cloud, runners);
  const router = new Router();
  authRoutes(router, cloud);
  sessionRoutes(router, cloud);
  chatRoutes(router, cloud, demo);
  botRoutes(router, cloud);
  approvalRoutes(router, cloud, demo);
  callRoutes(router, cloud);
  computerRoutes(router, cloud);
  runnerRoutes(router, cloud, runners);

  async function route(raw: IncomingMessage, res: ServerResponse): Promise<void> {
    if (handleCors(raw, res)) return;
    const host = raw.headers.host ?? "";
    if (!ALLOWED_HOST.test(host)) throw new ApiFailure(400, "invalid_host", "This server answers on loopback only.");
    const url = new URL(raw.url ?? "/", "http://localhost");
    const method = raw.method ?? "GET";
    const match = router.match(method, url.pathname);
    if (match.kind === "found") {
      const req: Request = {
        params: match.params,
        query: url.searchParams,
        origin: `http://${host}`,
        raw,
        res,
        json: () => readJson(raw),
        form: async () => new URLSearchParams(await readBody(raw)),
      };
      const reply = await match.handler(req);
      if (reply !== HANDLED) sendJson(res, reply.status, reply.body);
      return;
    }
    if (match.kind === "wrong_method") throw new ApiFailure(405, "method_not_allowed", `${method} is not allowed here.`);
    if (isCloudPath(url.pathname)) throw notFound("path");
    if (method !== "GET" && method !== "HEAD") throw new ApiFailure(405, "method_not_allowed", `${method} is not allowed here.`);
    serveStatic(webRoot, url.pathname, res, method === "HEAD");
  }

  return {
    cloud,
    handle(raw: IncomingMessage, res: ServerResponse): void {
      route(raw, res).catch((error: unknown) => sendError(res, error));
    },
    close(): void {
      tasks.close();
      runners.close();
      events.close();
    },
  };
}

export type App = ReturnType<typeof buildApp>;

/** The one place failures become answers; a 5xx never carries internals. */
function sendError(res: ServerResponse, error: unknown): void {
  if (res.headersSent) {
    res.destroy();
    return;
  }
  if (error instanceof ApiFailure) {
    if (error.status === 413) res.setHeader("connection", "close");
    const reason = error.reason === undefined ? {} : { reason: error.reason };
    sendJson(res, error.status, { error: error.code, message: error.message, ...reason });
    return;
  }
  if (error instanceof URIError) {
    sendJson(res, 400, { error: "invalid_input", message: "The path is not valid.", reason: "path" });
    return;
  }
  console.error("request failed:", error);
  sendJson(res, 500, { error: "internal", message: "Something went wrong on the server." });
}
