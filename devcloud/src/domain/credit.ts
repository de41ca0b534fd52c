import type { Cloud } from '../cloud.ts';
import { creditOf, purchasesSince, recordFailure, recordPurchase, spendCredit } from '../data/credit.ts';
import { providerOf, replyCost } from './spend.ts';

/**
 * The workspace owner's Ulvarion account as the dev cloud plays it, where Marn buys the
 * maker's AI credit. Every account starts reachable, connected, with billing details and
 * a balance; tests change that with `setBilling`.
 */
export interface Billing {
  reachable: boolean;
  /** The owner's sign-in still lets Marn buy. */
  connected: boolean;
  billingProfile: boolean;
  balanceEur: number;
}
const DEFAULT_BILLING: Billing = { reachable: true, connected: true, billingProfile: true, balanceEur: 50 };
const billings = new WeakMap<Cloud, Map<string, Billing>>();

function billingOf(cloud: Cloud, workspaceId: string): Billing {
  const accounts = billings.get(cloud) ?? new Map<string, Billing>();
  billings.set(cloud, accounts);
  const billing = accounts.get(workspaceId) ?? { ...DEFAULT_BILLING };
  accounts.set(workspaceId, billing);
  return billing;
}

export const setBilling = (cloud: Cloud, workspaceId: string, changes: Partial<Billing>) => Object.assign(billingOf(cloud, workspaceId), changes);

/** A block is bought once the credit falls below this share of it. */
const BUY_BELOW_SHARE = 0.2;
/** More purchases than this within an hour are refused as `too_many`. */
export const PURCHASES_PER_HOUR = 10;

export type CreditFailure = 'unreachable' | 'not_connected' | 'billing_profile' | 'too_many' | 'no_balance';

/** Why the account cannot pay a block now, or undefined when it can. */
function refusal(cloud: Cloud, workspaceId: string, billing: Billing, blockEur: number): CreditFailure | undefined {
  if (!billing.reachable) return 'unreachable';
  if (!billing.connected) return 'not_connected';
  if (!billing.billingProfile) return 'billing_profile';
  if (purchasesSince(cloud.db, workspaceId, cloud.clock.now() - 3600_000) >= PURCHASES_PER_HOUR) return 'too_many';
  if (billing.balanceEur < blockEur) return 'no_balance';
  return undefined;
}

/**
 * Buys one block from the owner's account when the credit is almost used up. A refusal
 * is kept as its code for the settings page, and the next use tries again; a purchase
 * clears it. Pages hear of either through `credit.changed`.
 */
export function topUp(cloud: Cloud, workspaceId: string): 'enough' | 'bought' | CreditFailure {
  const { eur, blockEur } = creditOf(cloud.db, workspaceId);
  if (eur >= blockEur * BUY_BELOW_SHARE) return 'enough';
  const billing = billingOf(cloud, workspaceId);
  const failure = refusal(cloud, workspaceId, billing, blockEur);
  if (failure) recordFailure(cloud.db, workspaceId, failure);
  else {
    billing.balanceEur -= blockEur;
    recordPurchase(cloud.db, workspaceId, blockEur, cloud.clock.now());
  }
  cloud.publish(workspaceId, { type: 'credit.changed' });
  return failure ?? 'bought';
}

/** Pays a bot's reply on a model via the maker's AI from the credit, then tops the credit up when needed. */
export function payFromCredit(cloud: Cloud, workspaceId: string, model: string, outputChars: number): void {
  if (providerOf(model) !== 'ulvarion') return;
  spendCredit(cloud.db, workspaceId, replyCost(model, outputChars) ?? 0);
  cloud.publish(workspaceId, { type: 'credit.changed' });
  topUp(cloud, workspaceId);
}

/** Whether a reply on this model can be paid: any model not via the maker's AI, or credit left after trying to top it up. */
export function creditCovers(cloud: Cloud, workspaceId: string, model: string): boolean {
  if (providerOf(model) !== 'ulvarion') return true;
  topUp(cloud, workspaceId);
  return creditOf(cloud.db, workspaceId).eur >= 0.01;
}
