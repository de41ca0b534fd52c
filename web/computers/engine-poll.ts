// The container engine's status, asked again every few seconds while the connect sheet sets up this PC.
import { useEffect, useState } from 'preact/hooks';
import { type EngineStatus, invoke } from '../core/bridge';

export type { EngineStatus };

export const ENGINE_POLL_MS = 3500;

/** The last status; it stays when the poll stops or a query fails. At most one query runs at a time. */
export function useEngineStatus(active: boolean): EngineStatus | null {
  const [status, setStatus] = useState<EngineStatus | null>(null);
  useEffect(() => {
    if (!active) return;
    let stopped = false;
    let asking = false;
    const ask = async () => {
      if (asking) return;
      asking = true;
      try {
        const answer = await invoke('runner_status');
        if (!stopped) setStatus(answer);
      } catch {
        // The last status stays.
      } finally {
        asking = false;
      }
    };
    void ask();
    const timer = setInterval(ask, ENGINE_POLL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [active]);
  return status;
}
