import { Readable } from 'node:stream';
import type { FastifyRequest } from 'fastify';
import {
  ById,
  FRAME_BASE64_MAX,
  RunnerBrowserFrame,
  RunnerBrowserState,
  RunnerDone,
  RunnerHello,
  RunnerJobs,
  RunnerOutput,
  RunnerUpload,
} from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import type { Cloud } from '../cloud.ts';
import { sha256 } from '../crypto.ts';
import { computerByKeyHash, saveMachineReport, type Computer } from '../data/computers.ts';
import { ApiFailure, notFound, unauthorized } from '../http/errors.ts';
import type { BrowserHub } from './browser.ts';
import { announceComputer, type RunnerHub } from './hub.ts';
import { RUNNER_KEY_PATTERN } from './keys.ts';
import { Uploads } from './upload.ts';

const computerOf = (request: FastifyRequest) => request.getDecorator<Computer>('computer');

/**
 * The runner protocol: a runner dials out with its key, polls for jobs and sends what it
 * has to say on one long-lived upload; nothing dials in.
 */
export function runnerRoutes(app: App, cloud: Cloud, hub: RunnerHub, browsers: BrowserHub): void {
  const uploads = new Uploads(cloud.db, cloud.events, hub);
  // Every call checks the runner key before its body is read.
  app.decorateRequest('computer', null);
  app.addHook('onRequest', async (request) => {
    const key = /^Bearer (\S+)$/.exec(request.headers.authorization ?? '')?.[1] ?? '';
    const computer = RUNNER_KEY_PATTERN.test(key) ? computerByKeyHash(cloud.db, sha256(key)) : undefined;
    if (!computer) throw unauthorized();
    request.setDecorator('computer', computer);
  });
  // A call whose body passed its schema counts as contact while it is open.
  app.addHook('preHandler', async (request, reply) => {
    const computer = computerOf(request);
    reply.raw.on('close', hub.begin(computer));
    // `hello` announces the computer itself, with its machine report.
    if (computer.status === 'offline' && request.routeOptions.url !== '/runner/hello') announceComputer(cloud, computer.id);
  });

  app.post('/runner/hello', { schema: { body: RunnerHello.body, response: { 200: RunnerHello.answer } } }, async (request) => {
    const computer = computerOf(request);
    saveMachineReport(cloud.db, computer.id, request.body);
    // Always announced, so a page waiting for this runner sees a fresh last contact.
    announceComputer(cloud, computer.id);
    return { computerId: computer.id };
  });

  app.get('/runner/jobs', { schema: { querystring: RunnerJobs.query, response: { 200: RunnerJobs.answer } } }, async (request, reply) => {
    const computer = computerOf(request);
    const believed = request.query.watched === '1';
    const { jobs, browser } = await hub.nextWork(computer, reply.raw, () => browsers.watched(computer.id) !== believed);
    const watched = browsers.watched(computer.id);
    const handed = jobs.map(({ id, botId, command, timeoutMs }) => ({ id, ...(botId ? { botId } : {}), command, timeoutMs, env: hub.envOf(id) }));
    return { jobs: handed, browser, watched };
  });

  app.post('/runner/jobs/:id/output', { schema: { params: ById, body: RunnerOutput.body } }, async (request, reply) => {
    const job = hub.runningJob(computerOf(request).id, request.params.id);
    if (!job) throw notFound('job');
    hub.output(computerOf(request), [{ job, lines: request.body.lines }]);
    return reply.code(204).send();
  });

  // The upload is read as it arrives, record by record, while the cloud answers on the same call.
  app.addContentTypeParser('application/x-ndjson', (_request, payload, done) => done(null, payload));
  app.post('/runner/upload', { schema: { querystring: RunnerUpload.query } }, async (request, reply) => {
    if (!(request.body instanceof Readable)) throw new ApiFailure(415, 'unsupported_media_type', 'Send the upload as application/x-ndjson.');
    reply.hijack();
    await uploads.read(computerOf(request), request.query.upload, request.body, reply.raw);
  });

  app.post('/runner/jobs/:id/done', { schema: { params: ById, body: RunnerDone.body } }, async (request, reply) => {
    const job = hub.runningJob(computerOf(request).id, request.params.id);
    if (!job) throw notFound('job');
    hub.finish(job, request.body.exitCode);
    return reply.code(204).send();
  });

  app.post('/runner/browser', { schema: { body: RunnerBrowserState.body } }, async (request, reply) => {
    browsers.setAvailable(computerOf(request), request.body.available);
    return reply.code(204).send();
  });

  // A picture is larger than other bodies: the limit fits a base64 JPEG of the whole page.
  app.post('/runner/browser/frame', { bodyLimit: FRAME_BASE64_MAX + 64 * 1024, schema: { body: RunnerBrowserFrame.body } }, async (request, reply) => {
    const { url, title, by, jpeg } = request.body;
    browsers.saveFrame(computerOf(request), { url, title, by }, jpeg === undefined ? null : Buffer.from(jpeg, 'base64'));
    return reply.code(204).send();
  });

  app.post('/runner/browser/done', async (request, reply) => {
    hub.browserActionDone(computerOf(request).id);
    return reply.code(204).send();
  });
}
