// The connect sheet's buttons once the computer has its key.
import type { ComponentChildren } from 'preact';
import { ExternalLink, LoaderCircle } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import type { EngineStatus } from './engine-poll';
import type { EngineAction } from './here-steps';
import { isRunning, type RunnerState } from './runner-state';

export function PendingFooter(props: {
  connected: boolean;
  /** Setting up this PC; the other ways need only a button to close. */
  here: boolean;
  flow: RunnerState | undefined;
  status: EngineStatus | null;
  engineAction: EngineAction;
  e: string;
  onClose: () => void;
  startEngine: () => void;
  getEngine: () => void;
  setUp: () => void;
}) {
  const { t } = useTranslate();
  const { connected, here, flow, status, engineAction, e, onClose } = props;
  const later = t({ de: 'Später verbinden', en: 'Connect later' });
  if (connected || !here) {
    return (
      <button type="button" class={connected ? 'button primary' : 'button'} onClick={onClose}>
        {connected ? t({ de: 'Fertig', en: 'Done' }) : later}
      </button>
    );
  }
  const spinner = <LoaderCircle class="computers-spinner" size={16} aria-hidden="true" />;
  let primary: ComponentChildren;
  if (!status) {
    primary = (
      <button type="button" class="button primary" disabled>
        {t({ de: 'Auf diesem PC einrichten', en: 'Set up on this PC' })}
      </button>
    );
  } else if (status.running && isRunning(flow)) {
    primary = (
      <button type="button" class="button primary" disabled>
        {spinner}
        {t({ de: 'Richtet ein', en: 'Setting up' })}
      </button>
    );
  } else if (status.running && flow?.phase === 'done') {
    primary = (
      <button type="button" class="button primary" disabled>
        {spinner}
        {t({ de: 'Wartet auf den Runner', en: 'Waiting for the runner' })}
      </button>
    );
  } else if (status.running) {
    primary = (
      <button type="button" class="button primary" onClick={props.setUp}>
        {flow?.phase === 'failed' ? t({ de: 'Erneut versuchen', en: 'Try again' }) : t({ de: 'Auf diesem PC einrichten', en: 'Set up on this PC' })}
      </button>
    );
  } else if (status.installed) {
    const starting = engineAction === 'starting';
    primary = (
      <button type="button" class="button primary" disabled={starting} onClick={props.startEngine}>
        {starting && spinner}
        {starting ? t({ de: `${e} startet`, en: `${e} is starting` }) : t({ de: `${e} starten`, en: `Start ${e}` })}
      </button>
    );
  } else {
    primary = (
      <button type="button" class="button primary" onClick={props.getEngine}>
        {t({ de: 'Docker laden', en: 'Get Docker' })}
        <ExternalLink size={16} aria-hidden="true" />
      </button>
    );
  }
  return (
    <>
      <button type="button" class="button" onClick={onClose}>
        {isRunning(flow) ? t({ de: 'Im Hintergrund weiter', en: 'Continue in background' }) : later}
      </button>
      {primary}
    </>
  );
}
