// The runner flow of each computer set up on this PC, kept outside the main store:
// it runs on while its sheet is closed or the page is left.
import { createStore } from '../core/store-factory';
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

const store = createStore<ReadonlyMap<string, RunnerState>>(new Map());

export function runnerState(computerId: string): RunnerState | undefined {
  return store.get().get(computerId);
}

export function setRunnerState(computerId: string, state: RunnerState): void {
  store.set(new Map(store.get()).set(computerId, state));
}

export const isRunning = (state: RunnerState | undefined) => state?.phase === 'build' || state?.phase === 'start';

/** Drops a finished flow's outcome; a flow still building or starting keeps it. */
export function forgetRunnerState(computerId: string): void {
  if (isRunning(runnerState(computerId))) return;
  const states = new Map(store.get());
  states.delete(computerId);
  store.set(states);
}

/** The flow state of one computer; the view redraws when it changes. */
export function useRunnerState(computerId: string | undefined): RunnerState | undefined {
  return store.use((states) => (computerId ? states.get(computerId) : undefined));
}

/** Computers whose outcome a connect sheet shows: the flow shows no toast for them. */
export const watchedComputers = new Set<string>();

/** For tests: no flow states and nobody watched. */
export function resetRunnerStates(): void {
  store.reset(new Map());
  watchedComputers.clear();
}
