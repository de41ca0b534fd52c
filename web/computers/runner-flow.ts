// Builds and starts the runner of one computer on this PC, showing the build's progress
// from the streamed output lines.
import { invoke, listen, normaliseFailure, type RunnerLogLine, type Unlisten } from '../core/bridge';
import { showToast } from '../core/toast';
import { parseBuildStep } from './build-step';
import { failureText } from './failure';
import { refreshLocalRunners } from './local-runners';
import { isRunning, runnerState, setRunnerState, watchedComputers } from './runner-state';

/** The shown output line changes at most this often; a new step shows at once. */
export const LINE_FLUSH_MS = 200;

export interface RunnerFlowTarget {
  computerId: string;
  name: string;
  token: string;
  /** The cloud address that came with the key. */
  url: string;
}

export async function startRunnerFlow({ computerId, name, token, url }: RunnerFlowTarget): Promise<void> {
  if (isRunning(runnerState(computerId))) return;
  setRunnerState(computerId, { phase: 'build' });
  const change = (fields: object) => setRunnerState(computerId, { ...runnerState(computerId)!, ...fields });

  let latest: string | undefined;
  let flushTimer: ReturnType<typeof setTimeout> | undefined;
  const flush = () => {
    flushTimer = undefined;
    const state = runnerState(computerId);
    if (latest !== undefined && state?.phase === 'build') change({ line: latest, step: parseBuildStep(latest) ?? state.step });
    latest = undefined;
  };
  const onLine = (log: RunnerLogLine) => {
    if (log.computerId !== computerId) return;
    const step = parseBuildStep(log.line);
    const state = runnerState(computerId);
    if (step && state?.phase === 'build' && step[0] !== state.step?.[0]) change({ step });
    latest = log.line;
    flushTimer ??= setTimeout(flush, LINE_FLUSH_MS);
  };

  let unlisten: Unlisten | undefined;
  try {
    unlisten = await listen('marn://runner-log', (event) => onLine(event.payload));
    const built = await invoke('runner_build', { computerId });
    setRunnerState(computerId, { phase: 'start', built });
    await invoke('runner_start', { computerId, token, url });
    setRunnerState(computerId, { phase: 'done', built });
    await refreshLocalRunners();
    if (!watchedComputers.has(computerId)) {
      showToast({ de: `Der Runner von „${name}“ läuft auf diesem PC.`, en: `The runner of "${name}" runs on this PC.` });
    }
  } catch (rejection) {
    const failure = normaliseFailure(rejection);
    change({ phase: 'failed', failure });
    if (!watchedComputers.has(computerId)) {
      const text = failureText(failure.code);
      showToast({ de: `„${name}“ wurde nicht eingerichtet: ${text.de}`, en: `"${name}" was not set up: ${text.en}` });
    }
  } finally {
    clearTimeout(flushTimer);
    unlisten?.();
  }
}
