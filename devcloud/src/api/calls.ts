import { ById, GetCall } from '../../../contract/index.ts';
import type { App } from '../app.ts';
import { memberOf } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { visibleCalls } from '../data/calls.ts';
import { notFound } from '../http/errors.ts';

export function callRoutes(app: App, cloud: Cloud): void {
  app.get('/api/calls/:id', { schema: { params: ById, response: { 200: GetCall.answer } } }, async (request) => {
    const member = memberOf(request);
    const call = visibleCalls(cloud.db, member.workspaceId, member.person.id).find((c) => c.id === request.params.id);
    if (!call) throw notFound('call');
    return { call };
  });
}
