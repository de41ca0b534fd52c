import Type from 'typebox';
import { ById, GetCall } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { memberOf } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { visibleCalls } from '../data/calls.ts';
import { directChat, insertChat } from '../data/chats.ts';
import { peopleOfWorkspace } from '../data/people.ts';
import type { DemoBots } from '../demo/bots.ts';
import { botOf } from '../domain/bots.ts';
import { announceChat, newDirectChat } from '../domain/chats.ts';
import { ApiFailure, notFound } from '../http/errors.ts';

export function callRoutes(app: App, cloud: Cloud): void {
  app.get('/api/calls/:id', { schema: { params: ById, response: { 200: GetCall.answer } } }, async (request) => {
    const member = memberOf(request);
    const call = visibleCalls(cloud.db, member.workspaceId, member.person.id).find((c) => c.id === request.params.id);
    if (!call) throw notFound('call');
    return { call };
  });
}

/** Who rings a bot's number: a telephone number and, when known, a name. */
const InboundCall = Type.Object(
  {
    botId: Type.String({ minLength: 1, maxLength: 64 }),
    from: Type.String({ pattern: '^\\+?[0-9]{6,15}$' }),
    name: Type.Optional(Type.String({ minLength: 1, maxLength: 80 })),
  },
  { additionalProperties: false },
);

/**
 * Only with the test switch on: rings a bot's number as a caller from outside
 * would, so tests can watch an incoming call arrive and progress.
 */
export function inboundCallRoutes(app: App, cloud: Cloud, demo: DemoBots): void {
  const { db } = cloud;
  app.post('/api/test/inbound-call', { schema: { body: InboundCall } }, async (request, reply) => {
    const member = memberOf(request);
    const bot = botOf(db, member, request.body.botId);
    if (!bot.phone?.inbound) throw new ApiFailure(409, 'not_answering', 'The bot does not answer calls to a number.');
    const owner = peopleOfWorkspace(db, member.workspaceId).find((person) => person.id === bot.phone?.ownerId);
    if (!owner) throw new ApiFailure(409, 'not_answering', 'The owner of the number is no longer in the workspace.');
    let chat = directChat(db, owner.id, bot.id);
    if (!chat) {
      chat = newDirectChat({ workspaceId: member.workspaceId, person: owner }, bot.id, bot.name);
      insertChat(db, chat, cloud.clock.now());
      announceChat(cloud, chat, 'chat.created');
    }
    const call = demo.answerCall(chat, bot, { number: request.body.from, name: request.body.name }, owner.name.split(' ')[0]);
    return reply.code(202).send({ call });
  });
}
