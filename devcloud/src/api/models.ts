import { GetUlvarionAi, GetUlvarionModels } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { memberOf } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { FURTHER_MODELS, ulvarionAiOf } from '../data/models.ts';

export function modelRoutes(app: App, cloud: Cloud): void {
  app.get('/api/ulvarion-ai', { schema: { response: { 200: GetUlvarionAi.answer } } }, async (request) =>
    ulvarionAiOf(cloud.db, memberOf(request).workspaceId),
  );

  app.get('/api/ulvarion-ai/models', { schema: { response: { 200: GetUlvarionModels.answer } } }, async (request) => {
    const { more } = ulvarionAiOf(cloud.db, memberOf(request).workspaceId);
    return { models: more ? FURTHER_MODELS : [] };
  });
}
