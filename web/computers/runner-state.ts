// The runner flow of each computer set up on this PC, kept outside the main store:
// it runs on while its sheet is closed or the page is left.
import { useEffect, useReducer } from 'preact/hooks';
import type { BuildStep } from './build-step';
import type { BridgeFailure } from '../core/bridge';

export type RunnerPhase = 'build' | 'start' | 'done' | 'failed';

export interface RunnerState {
  phase: RunnerPhase;
  /** The runner image was built by this flow (not there before); known from "start" on. */
  built?: boolean;
  /** The latest build output line shown. */
  line?: string;
  step?: BuildStep;
  failure?: BridgeFailure;
}

const states = new Map<string, RunnerState>();
const listeners = new Set<() => void>();

const notify = () => {
  for (const listener of listeners) listener();
};

export function runnerState(computerId: string): RunnerState | undefined {
  return states.get(computerId);
}

export function setRunnerState(computerId: string, state: RunnerState): void {
  states.set(computerId, state);
  notify();
}

export const isRunning = (state: RunnerState | undefined) => state?.phase === 'build' || state?.phase === 'start';

/** Drops a finished flow's outcome; a flow still building or starting keeps it. */
export function forgetRunnerState(computerId: string): void {
  if (isRunning(states.get(computerId))) return;
  states.delete(computerId);
  notify();
}

export function subscribeRunnerStates(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The flow state of one computer; the view redraws on every change of the runner states. */
export function useRunnerState(computerId: string | undefined): RunnerState | undefined {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribeRunnerStates(() => redraw(0)), []);
  return computerId ? states.get(computerId) : undefined;
}

/** Computers whose outcome a connect sheet shows: the flow shows no toast for them. */
export const watchedComputers = new Set<string>();

/** For tests: no flow states and nobody watched. */
export function resetRunnerStates(): void {
  states.clear();
  watchedComputers.clear();
  listeners.clear();
}
