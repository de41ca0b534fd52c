import cors from '@fastify/cors';
import { TypeBoxValidatorCompiler, type TypeBoxTypeProvider } from '@fastify/type-provider-typebox';
import Fastify, { type FastifyReply, type FastifyRequest } from 'fastify';
import { fileURLToPath } from 'node:url';
import type { Failure } from '../../contract/index.ts';
import { aiKeyRoutes } from './api/ai-keys.ts';
import { approvalRoutes } from './api/approvals.ts';
import { sessionRoutes } from './api/bootstrap.ts';
import { botRoutes } from './api/bots.ts';
import { callRoutes, inboundCallRoutes } from './api/calls.ts';
import { chatRoutes } from './api/chats.ts';
import { computerRoutes } from './api/computers.ts';
import { integrationRoutes } from './api/integrations.ts';
import { memoryRoutes } from './api/memories.ts';
import { modelRoutes } from './api/models.ts';
import { phoneRoutes } from './api/phone.ts';
import { routineRoutes } from './api/routines.ts';
import { teamRoutes } from './api/team.ts';
import { transcribeRoutes } from './api/transcribe.ts';
import { updateRoutes } from './api/updates.ts';
import { vaultRoutes } from './api/vault.ts';
import type { App } from './app-type.ts';
import { requireMember } from './auth/member.ts';
import { authRoutes } from './auth/routes.ts';
import { DEFAULT_PACE, monotonicStamps, type Clock, type Cloud, type Pace, type SpeechSettings } from './cloud.ts';
import { markAllOffline } from './data/computers.ts';
import type { Db } from './db.ts';
import { DemoBots } from './demo/bots.ts';
import { demoHub } from './demo/hub.ts';
import { relayHub, type HubSettings } from './domain/hub-relay.ts';
import { startScheduler } from './domain/routines.ts';
import { EventHub } from './events.ts';
import { CORS_OPTIONS, isPreflight } from './http/cors.ts';
import { ApiFailure, BODY_LIMIT, failureOf, internal, methodNotAllowed, notFound } from './http/errors.ts';
import { appPage, isCloudPath, pageNotFound, serveFrontEnd } from './http/front-end.ts';
import { refuseOtherMethods } from './http/methods.ts';
import { loopbackOnly } from './http/origin.ts';
import { BrowserHub } from './runner/browser.ts';
import { RunnerHub } from './runner/hub.ts';
import { runnerRoutes } from './runner/routes.ts';
import { testPageRoutes } from './runner/test-page.ts';
import { Tasks } from './tasks.ts';

interface AppOptions {
  db: Db;
  clock?: Clock;
  /** The built front end; by default `web/dist` of this repository. */
  webRoot?: string;
  pace?: Partial<Pace>;
  /** How dictation reaches the speech provider. */
  speech?: SpeechSettings;
  /** The folder of releases the update server offers; none: no update is ever offered. */
  releasesDir?: string;
  /** The maker's integrations hub; none: the dev cloud plays it with demo integrations. */
  hub?: HubSettings;
  /** The test switch: routes that only tests use, such as ringing a bot's number. Off unless set. */
  testRoutes?: boolean;
}

const DEFAULT_WEB_ROOT = fileURLToPath(new URL('../../web/dist', import.meta.url));

/** The cloud on Fastify; it starts with `listen` (or `ready`) and stops with `close`. */
export function buildApp({
  db,
  clock = { now: () => Date.now() },
  webRoot = DEFAULT_WEB_ROOT,
  pace,
  speech = {},
  releasesDir,
  hub,
  testRoutes = false,
}: AppOptions): App {
  const events = new EventHub();
  const tasks = new Tasks();
  const cloud: Cloud = {
    db,
    clock,
    events,
    tasks,
    pace: { ...DEFAULT_PACE, ...pace },
    speech,
    stamp: monotonicStamps(clock),
    publish: (workspaceId, event, personId) => events.publish(workspaceId, event, personId),
  };
  // No runner is connected to a server that just started.
  markAllOffline(db);
  const runners: RunnerHub = new RunnerHub(cloud, (job, result) => demo.jobDone(job, result));
  const browsers = new BrowserHub(cloud, runners);
  const demo = new DemoBots(cloud, runners, browsers);
  startScheduler(cloud, demo);
  const integrations = hub ? relayHub(hub) : demoHub(cloud);

  const app = Fastify({ bodyLimit: BODY_LIMIT, forceCloseConnections: true, frameworkErrors: answerFailure }).withTypeProvider<TypeBoxTypeProvider>();
  app.setValidatorCompiler(TypeBoxValidatorCompiler);
  app.decorate('cloud', cloud);

  app.addHook('onRequest', loopbackOnly);
  app.addHook('onRequest', async (request, reply) => {
    if (isCloudPath(request.url)) reply.header('cache-control', 'no-store');
  });
  app.register(cors, CORS_OPTIONS);
  serveFrontEnd(app, webRoot);
  app.setErrorHandler(answerFailure);
  app.setNotFoundHandler(async (request, reply) => {
    if (isPreflight(request)) return reply.code(403).send();
    if (isCloudPath(request.url)) throw notFound('path');
    if (request.method !== 'GET' && request.method !== 'HEAD') throw methodNotAllowed(request.method);
    return appPage(webRoot, request.url, reply);
  });
  // Streams and long polls end here, or closing would wait for them.
  app.addHook('preClose', async () => {
    tasks.close();
    runners.close();
    browsers.close();
    events.close();
  });

  const otherMethods = refuseOtherMethods(app);
  app.register(async (auth: App) => authRoutes(auth, cloud));
  app.register(async (api: App) => {
    requireMember(api, db);
    sessionRoutes(api, cloud, integrations);
    chatRoutes(api, cloud, demo);
    botRoutes(api, cloud);
    approvalRoutes(api, cloud, demo);
    callRoutes(api, cloud);
    if (testRoutes) inboundCallRoutes(api, cloud, demo);
    computerRoutes(api, cloud, browsers);
    modelRoutes(api, cloud);
    memoryRoutes(api, cloud);
    phoneRoutes(api, cloud);
    teamRoutes(api, cloud, browsers);
    routineRoutes(api, cloud, demo);
    aiKeyRoutes(api, cloud);
    vaultRoutes(api, cloud);
    integrationRoutes(api, integrations);
    // Its raw-body parser stays inside its own scope.
    api.register(async (speechApi: App) => transcribeRoutes(speechApi, cloud));
  });
  app.register(async (runner: App) => runnerRoutes(runner, cloud, runners, browsers));
  app.register(async (pages: App) => testPageRoutes(pages));
  app.register(async (updates: App) => updateRoutes(updates, releasesDir));
  app.register(otherMethods);
  return app;
}

/** The one place failures become answers; a 5xx never carries internals. */
function answerFailure(error: unknown, request: FastifyRequest, reply: FastifyReply): FastifyReply {
  const failure = failureOf(error);
  if (!failure) console.error('request failed:', error);
  // The file server's refusals (a path that leaves its root, a malformed one) say no more than "not found".
  const fileRequest = !isCloudPath(request.url) && (request.method === 'GET' || request.method === 'HEAD');
  if (fileRequest && failure && failure.status < 500 && !(error instanceof ApiFailure)) {
    return pageNotFound(reply);
  }
  const { status, code, message, reason } = failure ?? internal();
  if (status === 413) reply.header('connection', 'close');
  const body: Failure = { error: code, message, ...(reason === undefined ? {} : { reason }) };
  return reply.code(status).send(body);
}
