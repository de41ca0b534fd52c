import type { Cloud } from "../cloud.ts";
import { sha256 } from "../crypto.ts";
import { computerByKeyHash, saveMachineReport, type Computer } from "../data/computers.ts";
import { invalidInput, notFound, unauthorized } from "../http/errors.ts";
import { HANDLED, noContent, ok, sendJson, type Reply, type Request } from "../http/request.ts";
import type { Router } from "../http/router.ts";
import { oneOf, text, type Body } from "../http/validate.ts";
import { announceComputer, type RunnerHub } from "./hub.ts";
import { RUNNER_KEY_PATTERN } from "./keys.ts";

/** Longest output line kept; the runner cuts its lines to this as well. */
const LINE_MAX = 4000;
const LINES_PER_CALL = 200;

/** The runner protocol: a runner dials out with its key and polls for jobs; nothing dials in. */
export function runnerRoutes(router: Router, cloud: Cloud, hub: RunnerHub): void {
  /** Checks the runner key; `hello` announces the computer itself, with its machine report. */
  const asRunner =
    (handler: (req: Request, computer: Computer) => Reply | Promise<Reply>, announcesItself = false) =>
    async (req: Request): Promise<Reply> => {
      const key = /^Bearer (\S+)$/.exec(req.raw.headers.authorization ?? "")?.[1] ?? "";
      const computer = RUNNER_KEY_PATTERN.test(key) ? computerByKeyHash(cloud.db, sha256(key)) : undefined;
      if (!computer) throw unauthorized();
      const end = hub.begin(computer);
      req.res.on("close", end);
      if (computer.status === "offline" && !announcesItself) announceComputer(cloud, computer.id);
      return handler(req, computer);
    };

  router.add(
    "POST",
    "/runner/hello",
    asRunner(async (req, computer) => {
      const body = await req.json();
      saveMachineReport(cloud.db, computer.id, {
        host: text(body, "host", { max: 255 }),
        os: text(body, "os", { max: 255 }),
        cpu: count(body, "cpu"),
        ram: text(body, "ram", { max: 64 }),
        docker: body.docker === true,
        version: text(body, "version", { max: 64 }),
      });
      // Always announced, so a page waiting for this runner sees a fresh last contact.
      announceComputer(cloud, computer.id);
      return ok({ computerId: computer.id });
    }, true),
  );

  router.add(
    "GET",
    "/runner/jobs",
    asRunner(async (req, computer): Promise<Reply> => {
      const jobs = await hub.nextJobs(computer, req.res);
      if (req.res.destroyed) return HANDLED;
      sendJson(req.res, 200, { jobs: jobs.map(({ id, command, timeoutMs }) => ({ id, command, timeoutMs })) });
      return HANDLED;
    }),
  );

  router.add(
    "POST",
    "/runner/jobs/:id/output",
    asRunner(async (req, computer) => {
      const body = await req.json();
      const job = hub.runningJob(computer.id, req.params.id);
      if (!job) throw notFound("job");
      for (const line of outputLines(body)) hub.output(job, line.stream, line.data);
      return noContent();
    }),
  );

  router.add(
    "POST",
    "/runner/jobs/:id/done",
    asRunner(async (req, computer) => {
      const body = await req.json();
      const exitCode = body.exitCode;
      if (exitCode !== null && !Number.isInteger(exitCode)) throw invalidInput("exitCode");
      const job = hub.runningJob(computer.id, req.params.id);
      if (!job) throw notFound("job");
      hub.finish(job, exitCode as number | null);
      return noContent();
    }),
  );
}

function count(body: Body, name: string): number {
  const value = body[name];
  if (!Number.isInteger(value) || (value as number) < 0 || (value as number) > 100_000) throw invalidInput(name);
  return value as number;
}

function outputLines(body: Body): { stream: "out" | "err"; data: string }[] {
  const lines = body.lines;
  if (!Array.isArray(lines) || lines.length > LINES_PER_CALL) throw invalidInput("lines");
  return lines.map((line) => {
    if (typeof line !== "object" || line === null) throw invalidInput("lines");
    return {
      stream: oneOf(line as Body, "stream", ["out", "err"] as const),
      data: text(line as Body, "data", { max: LINE_MAX }),
    };
  });
}
