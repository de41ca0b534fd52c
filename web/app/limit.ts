// The state of this month's AI spend against its limit, for the limit banner.
import type { Spend } from '@marn/contract';

export type LimitState = 'near' | 'over';

/** Nothing below 80 % of a positive limit; `over` when the cloud says so or at 100 %. */
export function limitState(spend: Spend | null): LimitState | null {
  if (!spend?.limitEur || spend.limitEur <= 0) return null;
  const share = spend.eur / spend.limitEur;
  if (share < 0.8) return null;
  return spend.ok === false || share >= 1 ? 'over' : 'near';
}
