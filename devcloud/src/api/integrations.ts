import Type from 'typebox';
import { GetIntegrationPermissions, ListIntegrationActions, ListIntegrations, SetIntegrationPermissions, TestIntegration } from '../../../contract/index.ts';
import type { FastifyRequest } from 'fastify';
import type { App } from '../app-type.ts';
import { memberOf } from '../auth/member.ts';
import type { Hub } from '../domain/hub-relay.ts';

const IntegrationId = Type.Object({ id: Type.String({ pattern: '^[A-Za-z0-9_-]{1,64}$' }) });

/** The integrations routes relay every call to the hub, on behalf of the person asking. */
export function integrationRoutes(app: App, hub: Hub): void {
  const personOf = (request: FastifyRequest) => memberOf(request).person.id;

  app.get('/api/integrations', { schema: { response: { 200: ListIntegrations.answer } } }, async (request) => hub.list(personOf(request)));

  app.get('/api/integrations/:id/actions', { schema: { params: IntegrationId, response: { 200: ListIntegrationActions.answer } } }, async (request) =>
    hub.actions(personOf(request), request.params.id),
  );

  app.get('/api/integrations/:id/permissions', { schema: { params: IntegrationId, response: { 200: GetIntegrationPermissions.answer } } }, async (request) =>
    hub.permissions(personOf(request), request.params.id),
  );

  app.put(
    '/api/integrations/:id/permissions',
    { schema: { params: IntegrationId, body: SetIntegrationPermissions.body, response: { 200: SetIntegrationPermissions.answer } } },
    async (request) => hub.setPreset(personOf(request), request.params.id, request.body.preset),
  );

  app.post('/api/integrations/:id/test', { schema: { params: IntegrationId, response: { 200: TestIntegration.answer } } }, async (request) =>
    hub.test(personOf(request), request.params.id),
  );

  app.delete('/api/integrations/:id', { schema: { params: IntegrationId } }, async (request, reply) => {
    await hub.remove(personOf(request), request.params.id);
    return reply.code(204).send();
  });
}
