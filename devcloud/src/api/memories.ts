import { AddMemory, ById, ListFollowups, ListMemories, MEMORIES_MAX } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { memberOf } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { randomId } from '../crypto.ts';
import { deleteFollowup, followupsOf, visibleFollowup } from '../data/followups.ts';
import { countMemories, deleteMemory, insertMemory, memoriesOf, visibleMemory } from '../data/memories.ts';
import { botOf } from '../domain/bots.ts';
import { ApiFailure, invalidInput, notFound } from '../http/errors.ts';

/** What a bot keeps: memories (for the team, or private to one person) and follow-ups. */
export function memoryRoutes(app: App, cloud: Cloud): void {
  const { db } = cloud;

  app.get('/api/bots/:id/memories', { schema: { params: ById, response: { 200: ListMemories.answer } } }, async (request) => {
    const member = memberOf(request);
    const bot = botOf(db, member, request.params.id);
    return { memories: memoriesOf(db, bot.id, member.person.id) };
  });

  app.post('/api/bots/:id/memories', { schema: { params: ById, body: AddMemory.body, response: { 200: AddMemory.answer } } }, async (request) => {
    const member = memberOf(request);
    const bot = botOf(db, member, request.params.id);
    const text = request.body.text.trim();
    if (text.length < 2) throw invalidInput('text', 'A memory has at least 2 characters.');
    const personId = request.body.private ? member.person.id : null;
    const memory = db.transaction(() => {
      if (countMemories(db, bot.id) >= MEMORIES_MAX) throw new ApiFailure(409, 'limit_reached', `A bot keeps at most ${MEMORIES_MAX} memories.`);
      return insertMemory(db, {
        id: randomId('mem_'),
        botId: bot.id,
        text,
        personId,
        addedBy: { kind: 'person', id: member.person.id },
        chatId: null,
        createdAt: cloud.stamp(),
      });
    })();
    // A private memory concerns only its person's pages.
    cloud.publish(member.workspaceId, { type: 'memory.changed', botId: bot.id }, personId ?? undefined);
    return { memory };
  });

  app.delete('/api/memories/:id', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    const found = visibleMemory(db, request.params.id, member.person.id);
    if (!found || found.workspaceId !== member.workspaceId) throw notFound('memory');
    deleteMemory(db, request.params.id);
    cloud.publish(member.workspaceId, { type: 'memory.changed', botId: found.botId });
    return reply.code(204).send();
  });

  app.get('/api/bots/:id/followups', { schema: { params: ById, response: { 200: ListFollowups.answer } } }, async (request) => {
    const member = memberOf(request);
    const bot = botOf(db, member, request.params.id);
    return { followups: followupsOf(db, bot.id, member.person.id) };
  });

  app.delete('/api/followups/:id', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    const found = visibleFollowup(db, request.params.id, member.person.id);
    if (!found || found.workspaceId !== member.workspaceId) throw notFound('followup');
    deleteFollowup(db, request.params.id);
    cloud.publish(member.workspaceId, { type: 'followup.changed', botId: found.botId });
    return reply.code(204).send();
  });
}
