import { ByProvider, SaveKey, SpendReport } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { isAdmin, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { deleteKey, sealKey, usageOfMonth } from '../data/ai-keys.ts';
import { CLAUDE_MODELS, saveKeyRecord } from '../data/models.ts';
import { workspaceSettings } from '../data/team.ts';
import { sealerOf } from '../data/vault.ts';
import type { Db } from '../db.ts';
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

/** Euros per million tokens of the models whose list prices are known. */
const PRICES: [RegExp, { input: number; output: number }][] = [
  [/fable/, { input: 28, output: 140 }],
  [/opus/, { input: 14, output: 70 }],
  [/sonnet/, { input: 2.8, output: 14 }],
  [/haiku/, { input: 0.9, output: 4.5 }],
];
/** What a reply reads besides its own words: instructions, the chat so far, tool results. */
const CONTEXT_TOKENS = 20_000;
const CHARS_PER_TOKEN = 4;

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

/** What a reply of this many characters costs in euros with a model, or null when its price is unknown. */
export function replyCost(model: string, outputChars: number): number | null {
  const price = PRICES.find(([pattern]) => pattern.test(model))?.[1];
  return price ? (CONTEXT_TOKENS * price.input + Math.ceil(outputChars / CHARS_PER_TOKEN) * price.output) / 1e6 : null;
}

export const providerOf = (model: string) => (model.startsWith('ulvarion/') ? 'ulvarion' : model.includes('/') ? model.split('/')[0] : 'anthropic');
const modelName = (model: string) => (model.includes('/') ? model.slice(model.indexOf('/') + 1) : model);
const cents = (eur: number) => Math.round(eur * 100) / 100;

/** The month's spend from the bots' messages, priced by their models. */
export function spendReport(db: Db, workspaceId: string, now: number) {
  const start = new Date(now);
  const month = start.toISOString().slice(0, 7);
  const from = `${month}-01T00:00:00.000Z`;
  const next = new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 1, 1)).toISOString();
  const bots = new Map<string, { botId: string; name: string | null; eur: number | null; tokens: number }>();
  const models = new Map<string, { provider: string; model: string; eur: number | null; tokens: number }>();
  let eur = 0;
  let unpricedTokens = 0;
  let ulvarion = 0;
  for (const use of usageOfMonth(db, workspaceId, from, next)) {
    const tokens = CONTEXT_TOKENS + Math.ceil(use.outputChars / CHARS_PER_TOKEN);
    const cost = replyCost(use.model, use.outputChars);
    const provider = providerOf(use.model);
    if (cost === null) unpricedTokens += tokens;
    else eur += cost;
    if (provider === 'ulvarion' && cost !== null) ulvarion += cost;
    const add = <T extends { eur: number | null; tokens: number }>(row: T) => {
      row.tokens += tokens;
      row.eur = row.eur === null || cost === null ? null : row.eur + cost;
    };
    const bot = bots.get(use.botId) ?? { botId: use.botId, name: use.botName, eur: 0, tokens: 0 };
    add(bot);
    bots.set(use.botId, bot);
    const key = `${provider}/${modelName(use.model)}`;
    const model = models.get(key) ?? { provider, model: modelName(use.model), eur: 0, tokens: 0 };
    add(model);
    models.set(key, model);
  }
  const byCost = <T extends { eur: number | null; tokens: number }>(rows: T[]) =>
    rows.map((row) => ({ ...row, eur: row.eur === null ? null : cents(row.eur) })).sort((a, b) => (b.eur ?? -1) - (a.eur ?? -1) || b.tokens - a.tokens);
  const { aiLimitEur } = workspaceSettings(db, workspaceId);
  return {
    month,
    eur: cents(eur),
    limitEur: aiLimitEur,
    ...(ulvarion > 0 ? { ulvarion: { eur: cents(ulvarion), defaultLimitEur: null } } : {}),
    unpricedTokens,
    bots: byCost([...bots.values()]),
    models: byCost([...models.values()]),
  };
}

/** The spend summary every page of the workspace reads for the limit banner. */
export function spendSummary(db: Db, workspaceId: string, now: number) {
  const { eur, limitEur } = spendReport(db, workspaceId, now);
  return { ok: limitEur === null || eur < limitEur, eur, ...(limitEur === null ? {} : { limitEur }) };
}

export function aiKeyRoutes(app: App, cloud: Cloud): void {
  const { db } = cloud;

  app.put('/api/keys/:provider', { schema: { params: ByProvider, body: SaveKey.body } }, async (request) => {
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

  app.get('/api/spend', { schema: { response: { 200: SpendReport } } }, async (request) => {
    const member = memberOf(request);
    if (!isAdmin(member)) throw forbidden('Only owners and admins see the spend.');
    return spendReport(db, member.workspaceId, cloud.clock.now());
  });
}
