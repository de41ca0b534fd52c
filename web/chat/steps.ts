// A steps message's steps, grouped: sub-steps under the top-level step before them.
import type { Step } from '@marn/contract';

export interface StepGroup {
  step: Step;
  children: Step[];
}

/** A sub-step with no top-level step before it counts as a top-level step. */
export function groupSteps(steps: Step[]): StepGroup[] {
  const groups: StepGroup[] = [];
  for (const step of steps) {
    const parent = groups[groups.length - 1];
    if (step.sub && parent) parent.children.push(step);
    else groups.push({ step, children: [] });
  }
  return groups;
}

export const doneCount = (groups: StepGroup[]) => groups.filter((g) => g.step.state === 'done').length;
