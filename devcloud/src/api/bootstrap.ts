import { GetBootstrap } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { bearerToken, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { sha256 } from '../crypto.ts';
import { botsOfWorkspace } from '../data/bots.ts';
import { visibleCalls } from '../data/calls.ts';
import { chatRecord, visibleChats } from '../data/chats.ts';
import { computersOfWorkspace, publicComputer } from '../data/computers.ts';
import { pageOfMessages } from '../data/messages.ts';
import { keysOfWorkspace, ulvarionAiOf } from '../data/models.ts';
import { peopleOfWorkspace, workspacesOf } from '../data/people.ts';
import type { Db } from '../db.ts';
import type { Hub } from '../domain/hub-relay.ts';
import { workspaceBootstrap } from '../domain/workspace.ts';

export function sessionRoutes(app: App, cloud: Cloud, hub: Hub): void {
  app.get('/api/bootstrap', { schema: { response: { 200: GetBootstrap.answer } } }, async (request) => {
    const member = memberOf(request);
    // The connection may make changes until the hub says otherwise.
    const hubWrite = hub.writeOf(member.person.id) ?? true;
    return { ...bootstrapRecord(cloud.db, member, cloud.clock.now()), hubWrite };
  });

  app.get('/api/events', async (request, reply) => {
    const member = memberOf(request);
    // The stream is written by the event hub from here on, with the headers set so far (CORS).
    reply.hijack();
    const session = sha256(bearerToken(request.headers) ?? '');
    cloud.events.connect({ workspaceId: member.workspaceId, personId: member.person.id, session }, reply.raw, reply.getHeaders());
  });
}

/** The whole workspace as one person sees it, with the newest page of every chat's messages. */
export function bootstrapRecord(db: Db, member: Member, now = Date.now()) {
  const { workspaceId, person } = member;
  const chats = visibleChats(db, workspaceId, person.id);
  return {
    me: person.id,
    role: member.role,
    workspaces: workspacesOf(db, person.id),
    keys: keysOfWorkspace(db, workspaceId),
    ulvarionAi: ulvarionAiOf(db, workspaceId),
    people: peopleOfWorkspace(db, workspaceId),
    bots: botsOfWorkspace(db, workspaceId),
    chats: chats.map((chat) => chatRecord(db, chat)),
    messages: chats.flatMap((chat) => pageOfMessages(db, chat.id)),
    calls: visibleCalls(db, workspaceId, person.id),
    computers: computersOfWorkspace(db, workspaceId).map(publicComputer),
    ...workspaceBootstrap(db, member, now),
  };
}
