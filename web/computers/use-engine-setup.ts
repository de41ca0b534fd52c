// The container engine while the connect sheet sets up this PC: its status, and starting or
// installing it with the failure that came back.
import { useEffect, useState } from 'preact/hooks';
import { type BridgeFailure, invoke, normaliseFailure, openUrl } from '../core/bridge';
import { type EngineStatus, useEngineStatus } from './engine-poll';
import type { EngineAction } from './here-steps';

/** Where the Docker engine's installation guide for Linux lives. */
export const DOCKER_INSTALL_URL = 'https://docs.docker.com/engine/install/';

export interface EngineSetup {
  status: EngineStatus | null;
  action: EngineAction;
  failure: BridgeFailure | null;
  start: () => Promise<void>;
  /** Opens the installation guide and waits for the engine to appear. */
  get: () => void;
  /** Forgets what was asked of the engine. */
  reset: () => void;
}

/** Asks for the engine's status while `active`; a running engine ends what was asked of it. */
export function useEngineSetup(active: boolean): EngineSetup {
  const [action, setAction] = useState<EngineAction>(null);
  const [failure, setFailure] = useState<BridgeFailure | null>(null);
  const status = useEngineStatus(active);

  const reset = () => {
    setAction(null);
    setFailure(null);
  };
  useEffect(() => {
    if (status?.running) reset();
  }, [status?.running]);

  const start = async () => {
    setFailure(null);
    setAction('starting');
    try {
      await invoke('runner_start_engine');
    } catch (rejection) {
      setAction(null);
      setFailure(normaliseFailure(rejection));
    }
  };

  const get = () => {
    setFailure(null);
    void openUrl(DOCKER_INSTALL_URL).catch(() => {});
    setAction('installing');
  };

  return { status, action, failure, start, get, reset };
}
