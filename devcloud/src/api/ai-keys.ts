import { ByProvider, GetSpend, SaveKey } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { isAdmin, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { deleteKey, sealKey } from '../data/ai-keys.ts';
import { CLAUDE_MODELS, saveKeyRecord } from '../data/models.ts';
import { sealerOf } from '../data/vault.ts';
import { spendReport } from '../domain/spend.ts';
import { ApiFailure, forbidden, invalidInput, notFound } from '../http/errors.ts';

/**
 * The providers a workspace may key, with the models each offers. The dev cloud checks
 * no key with a vendor: it takes keys of its test form, `<vendor prefix>test-` and at least
 * eight more characters, and refuses any other; a key containing `unreachable` plays a
 * vendor that does not answer.
 */
const PROVIDERS: Record<string, { prefix: string; models: string[] }> = {
  anthropic: { prefix: 'sk-ant-', models: [...CLAUDE_MODELS] },
  openai: { prefix: 'sk-', models: ['gpt-5', 'gpt-5-mini', 'whisper-1'] },
  gemini: { prefix: 'AIza', models: ['gemini-3-pro', 'gemini-3-flash'] },
  mistral: { prefix: '', models: ['mistral-large', 'mistral-small'] },
  deepseek: { prefix: 'sk-', models: ['deepseek-chat', 'deepseek-reasoner'] },
  xai: { prefix: 'xai-', models: ['grok-4', 'grok-4-mini'] },
  openrouter: { prefix: 'sk-or-', models: ['meta-llama/llama-4', 'qwen/qwen3'] },
  groq: { prefix: 'gsk_', models: ['llama-4-scout', 'whisper-large-v3'] },
  custom: { prefix: '', models: ['local-model'] },
};

function checkKey(provider: string, key: string): void {
  const { prefix } = PROVIDERS[provider];
  if (key.includes('unreachable')) throw new ApiFailure(502, 'unreachable', 'The provider could not be reached.');
  if (!new RegExp(`^${prefix}test-[\\x21-\\x7e]{8,}$`).test(key)) throw new ApiFailure(400, 'invalid_key', 'The provider does not accept this key.');
}

/** An https address without credentials, its trailing slashes removed. */
function checkBaseUrl(baseUrl: string | undefined): string {
  let url: URL;
  try {
    url = new URL(baseUrl ?? '');
  } catch {
    throw new ApiFailure(400, 'invalid_base_url', 'Enter an https address.');
  }
  if (url.protocol !== 'https:' || url.username || url.password) throw new ApiFailure(400, 'invalid_base_url', 'Enter an https address without credentials.');
  return url.href.replace(/\/+$/, '');
}

function requireAdmin(member: Member): void {
  if (!isAdmin(member)) throw forbidden('Only owners and admins can change keys.');
}

export function aiKeyRoutes(app: App, cloud: Cloud): void {
  const { db } = cloud;

  app.put('/api/keys/:provider', { schema: { params: ByProvider, body: SaveKey.body, response: { 200: SaveKey.answer } } }, async (request) => {
    const member = memberOf(request);
    requireAdmin(member);
    const { provider } = request.params;
    if (!PROVIDERS[provider]) throw notFound('provider');
    const key = request.body.key.trim();
    const baseUrl = provider === 'custom' ? checkBaseUrl(request.body.baseUrl) : undefined;
    if (provider !== 'custom' && request.body.baseUrl !== undefined) throw invalidInput('baseUrl', 'Only a custom provider takes baseUrl.');
    checkKey(provider, key);
    const record = { provider, last4: key.slice(-4), models: PROVIDERS[provider].models, ...(baseUrl ? { baseUrl } : {}) };
    db.transaction(() => {
      saveKeyRecord(db, member.workspaceId, record);
      sealKey(db, member.workspaceId, provider, sealerOf(db).seal(key));
    })();
    cloud.publish(member.workspaceId, { type: 'refresh' });
    return record;
  });

  app.delete('/api/keys/:provider', { schema: { params: ByProvider } }, async (request, reply) => {
    const member = memberOf(request);
    requireAdmin(member);
    if (!deleteKey(db, member.workspaceId, request.params.provider)) throw notFound('key');
    cloud.publish(member.workspaceId, { type: 'refresh' });
    return reply.code(204).send();
  });

  app.get('/api/spend', { schema: { response: { 200: GetSpend.answer } } }, async (request) => {
    const member = memberOf(request);
    if (!isAdmin(member)) throw forbidden('Only owners and admins see the spend.');
    return spendReport(db, member.workspaceId, cloud.clock.now());
  });
}
