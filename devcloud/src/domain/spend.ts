import { usageOfMonth } from '../data/ai-keys.ts';
import { workspaceSettings } from '../data/team.ts';
import type { Db } from '../db.ts';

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
