import type { Cloud } from '../cloud.ts';
import { chargesBetween, insertCharge, spentBetween } from '../data/spend.ts';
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

const outputTokens = (outputChars: number) => Math.ceil(outputChars / CHARS_PER_TOKEN);

/** What a reply of this many characters costs in euros with a model, or null when its price is unknown. */
export function replyCost(model: string, outputChars: number): number | null {
  const price = PRICES.find(([pattern]) => pattern.test(model))?.[1];
  return price ? (CONTEXT_TOKENS * price.input + outputTokens(outputChars) * price.output) / 1e6 : null;
}

export const providerOf = (model: string) => (model.startsWith('ulvarion/') ? 'ulvarion' : model.includes('/') ? model.split('/')[0] : 'anthropic');
const modelName = (model: string) => (model.includes('/') ? model.slice(model.indexOf('/') + 1) : model);
const cents = (eur: number) => Math.round(eur * 100) / 100;

/** The calendar month (UTC) of `now`: its name and where it starts and ends, in epoch ms. */
function monthOf(now: number) {
  const date = new Date(now);
  return {
    month: date.toISOString().slice(0, 7),
    from: Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), 1),
    to: Date.UTC(date.getUTCFullYear(), date.getUTCMonth() + 1, 1),
  };
}

/**
 * Charges a bot's reply at its model's price now and tells the workspace that the month's spend
 * moved, so that the pages of owners and admins load it again and show the limit's notice.
 * The charge is kept as it is: what a bot cost stays when it is deleted or changes its model.
 */
export function chargeReply(cloud: Cloud, workspaceId: string, bot: { id: string; model: string }, outputChars: number): void {
  const tokens = CONTEXT_TOKENS + outputTokens(outputChars);
  insertCharge(cloud.db, workspaceId, { botId: bot.id, model: bot.model, tokens, eur: replyCost(bot.model, outputChars) }, cloud.clock.now());
  cloud.publish(workspaceId, { type: 'spend.changed' });
}

/** The month's spend from the replies charged in it. */
export function spendReport(db: Db, workspaceId: string, now: number) {
  const { month, from, to } = monthOf(now);
  const bots = new Map<string, { botId: string; name: string | null; eur: number | null; tokens: number }>();
  const models = new Map<string, { provider: string; model: string; eur: number | null; tokens: number }>();
  let eur = 0;
  let unpricedTokens = 0;
  let ulvarion = 0;
  for (const charge of chargesBetween(db, workspaceId, from, to)) {
    const { tokens, eur: cost } = charge;
    const provider = providerOf(charge.model);
    if (cost === null) unpricedTokens += tokens;
    else eur += cost;
    if (provider === 'ulvarion' && cost !== null) ulvarion += cost;
    const add = <T extends { eur: number | null; tokens: number }>(row: T) => {
      row.tokens += tokens;
      row.eur = row.eur === null || cost === null ? null : row.eur + cost;
    };
    const bot = bots.get(charge.botId) ?? { botId: charge.botId, name: charge.botName, eur: 0, tokens: 0 };
    add(bot);
    bots.set(charge.botId, bot);
    const key = `${provider}/${modelName(charge.model)}`;
    const model = models.get(key) ?? { provider, model: modelName(charge.model), eur: 0, tokens: 0 };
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

/**
 * The spend summary every page of the workspace reads for the limit banner; `ok` is false once the
 * month's limit is reached. Every reply checks it, so it sums in the database instead of building the report.
 */
export function spendSummary(db: Db, workspaceId: string, now: number) {
  const { from, to } = monthOf(now);
  const eur = cents(spentBetween(db, workspaceId, from, to));
  const { aiLimitEur: limitEur } = workspaceSettings(db, workspaceId);
  return { ok: limitEur === null || eur < limitEur, eur, ...(limitEur === null ? {} : { limitEur }) };
}

/** Whether the workspace's bots may still answer this month: they stop once the limit is reached, until it is raised. */
export const withinLimit = (cloud: Cloud, workspaceId: string) => spendSummary(cloud.db, workspaceId, cloud.clock.now()).ok;
