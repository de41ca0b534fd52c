import { ActInBrowser, ById, CreateComputer, GetBrowser, RenameComputer, RenewComputerKey, TakeBrowser } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { isAdmin, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { sha256 } from '../crypto.ts';
import { getBot } from '../data/bots.ts';
import { deleteComputer, getComputer, insertComputer, renameComputer, setKeyHash, type Computer } from '../data/computers.ts';
import type { Db } from '../db.ts';
import { forbidden, notFound } from '../http/errors.ts';
import { ownOrigin } from '../http/origin.ts';
import type { BrowserHub } from '../runner/browser.ts';
import { announceComputer } from '../runner/hub.ts';
import { newComputerId, newRunnerKey, runnerCommands } from '../runner/keys.ts';

export function computerRoutes(app: App, cloud: Cloud, browsers: BrowserHub): void {
  const { db } = cloud;

  app.post('/api/computers', { schema: { body: CreateComputer.body, response: { 200: CreateComputer.answer } } }, async (request) => {
    const member = memberOf(request);
    const id = newComputerId();
    const key = newRunnerKey();
    insertComputer(db, {
      id,
      workspaceId: member.workspaceId,
      name: request.body.name.trim(),
      createdBy: member.person.id,
      keyHash: sha256(key),
      createdAt: cloud.clock.now(),
    });
    const computer = announceComputer(cloud, id);
    return { computer, token: key, commands: runnerCommands(ownOrigin(request), id, key) };
  });

  app.post('/api/computers/:id/token', { schema: { params: ById, response: { 200: RenewComputerKey.answer } } }, async (request) => {
    const computer = managedComputer(db, memberOf(request), request.params.id);
    const key = newRunnerKey();
    // The old key stops working at once: its runner is refused on its next call.
    setKeyHash(db, computer.id, sha256(key));
    return { token: key, commands: runnerCommands(ownOrigin(request), computer.id, key) };
  });

  app.patch('/api/computers/:id', { schema: { params: ById, body: RenameComputer.body, response: { 200: RenameComputer.answer } } }, async (request) => {
    const computer = managedComputer(db, memberOf(request), request.params.id);
    renameComputer(db, computer.id, request.body.name.trim());
    return { computer: announceComputer(cloud, computer.id) };
  });

  app.delete('/api/computers/:id', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    const computer = managedComputer(db, member, request.params.id);
    const botIds = deleteComputer(db, computer.id);
    browsers.forget(computer.id);
    cloud.publish(member.workspaceId, { type: 'computer.deleted', id: computer.id });
    // Its bots lost it with it.
    for (const bot of botIds.map((botId) => getBot(db, member.workspaceId, botId))) {
      if (bot) cloud.publish(member.workspaceId, { type: 'bot.updated', bot });
    }
    return reply.code(204).send();
  });

  app.get('/api/computers/:id/browser', { schema: { params: ById, response: { 200: GetBrowser.answer } } }, async (request) => {
    const member = memberOf(request);
    return browsers.state(workspaceComputer(db, member, request.params.id), member);
  });

  app.get('/api/computers/:id/browser/frame', { schema: { params: ById } }, async (request, reply) => {
    return reply.type('image/jpeg').send(browsers.picture(request.params.id, memberOf(request)));
  });

  app.post(
    '/api/computers/:id/browser/control',
    { schema: { params: ById, body: TakeBrowser.body, response: { 200: TakeBrowser.answer } } },
    async (request) => {
      const member = memberOf(request);
      return browsers.control(workspaceComputer(db, member, request.params.id), member, request.body.take);
    },
  );

  app.post('/api/computers/:id/browser/act', { schema: { params: ById, body: ActInBrowser.body, response: { 200: ActInBrowser.answer } } }, async (request) => {
    const member = memberOf(request);
    return browsers.act(workspaceComputer(db, member, request.params.id), member, request.body);
  });
}

/** A computer of this workspace, which every member may watch. */
function workspaceComputer(db: Db, member: Member, computerId: string): Computer {
  const computer = getComputer(db, computerId);
  if (!computer || computer.workspaceId !== member.workspaceId) throw notFound('computer');
  return computer;
}

/** A computer of this workspace that the person may manage: its creator or an admin. */
function managedComputer(db: Db, member: Member, computerId: string): Computer {
  const computer = workspaceComputer(db, member, computerId);
  if (computer.createdBy !== member.person.id && !isAdmin(member)) {
    throw forbidden("Only the computer's creator or an admin can manage it.");
  }
  return computer;
}
