// The steps of setting up this PC: the container engine, then the runner flow.
import { ExternalLink } from 'lucide-preact';
import { type BridgeFailure, openUrl } from '../core/bridge';
import { useTranslate } from '../core/i18n';
import { engineName } from './actions';
import { SetupStep } from './connect-setup';
import type { EngineStatus } from './engine-poll';
import { failureText } from './failure';
import type { RunnerState } from './runner-state';

/** Where Podman Desktop lives. */
export const PODMAN_DESKTOP_URL = 'https://podman-desktop.io/';

/** What the person asked of the engine: its installation guide opened, or its start. */
export type EngineAction = 'installing' | 'starting' | null;

export function EngineStep(props: { status: EngineStatus | null; action: EngineAction; failure: BridgeFailure | null }) {
  const { t } = useTranslate();
  const { status, action, failure } = props;
  const e = engineName(status);
  const failureLine = failure && <p class="setup-failure">{t(failureText(failure.code))}</p>;
  if (!status) return <SetupStep n={1} state="busy" title={t({ de: 'Sucht Docker', en: 'Looking for Docker' })} />;
  if (status.running) {
    const engine = [e, status.version].filter(Boolean).join(' ');
    return <SetupStep n={1} state="done" title={t({ de: `${engine} läuft`, en: `${engine} is running` })} />;
  }
  if (status.installed) {
    const starting = action === 'starting';
    return (
      <SetupStep
        n={1}
        state={starting ? 'busy' : 'todo'}
        title={starting ? t({ de: `${e} startet`, en: `${e} is starting` }) : t({ de: `${e} ist nicht gestartet`, en: `${e} is not started` })}
      >
        <p>
          {starting
            ? t({
                de: `${e} startet, das dauert meist unter einer Minute. Hier geht es dann von selbst weiter.`,
                en: `${e} is starting, usually in under a minute. This continues by itself.`,
              })
            : t({ de: `${e} ist installiert. Starte es, dann geht es weiter.`, en: `${e} is installed. Start it to continue.` })}
        </p>
        {failureLine}
      </SetupStep>
    );
  }
  const installing = action === 'installing';
  return (
    <SetupStep n={1} state={installing ? 'busy' : 'todo'} title={t({ de: 'Docker fehlt auf diesem PC', en: 'Docker is missing on this PC' })}>
      <p>
        {installing
          ? t({
              de: 'Installiere Docker von der Webseite und starte es. Sobald es läuft, geht es hier weiter.',
              en: 'Install Docker from the website and start it. As soon as it runs, this continues.',
            })
          : t({
              de: 'Der Runner läuft in Docker, abgeschottet von deinem System. Docker Desktop ist für Privatleute und kleine Firmen kostenlos, größere Firmen brauchen eine Lizenz. Podman Desktop ist für alle kostenlos und geht genauso.',
              en: 'The runner works in Docker, sealed off from your system. Docker Desktop is free for individuals and small businesses; larger companies need a licence. Podman Desktop is free for everyone and works the same way.',
            })}
      </p>
      {failureLine}
      <button type="button" class="link-button" onClick={() => void openUrl(PODMAN_DESKTOP_URL).catch(() => {})}>
        Podman Desktop <ExternalLink size={14} aria-hidden="true" />
      </button>
    </SetupStep>
  );
}

export function RunnerStep({ flow, engine }: { flow: RunnerState | undefined; engine: string }) {
  const { t } = useTranslate();
  const title = t({ de: 'Runner einrichten', en: 'Set up the runner' });
  const keepsGoing = t({ de: 'Du kannst dieses Fenster schließen, es läuft weiter.', en: 'You can close this window, it keeps going.' });
  if (!flow) {
    return (
      <SetupStep n={2} state="todo" title={title}>
        <p>
          {t({
            de: 'Die App baut den Runner aus ihren eigenen Dateien und startet ihn mit dem Schlüssel. Beim ersten Mal dauert das einige Minuten.',
            en: 'The app builds the runner from its own files and starts it with the key. The first time this takes a few minutes.',
          })}
        </p>
      </SetupStep>
    );
  }
  if (flow.phase === 'build') {
    const building = flow.step
      ? t({ de: `Baut den Runner, Schritt ${flow.step[0]} von ${flow.step[1]}.`, en: `Building the runner, step ${flow.step[0]} of ${flow.step[1]}.` })
      : t({ de: 'Baut den Runner.', en: 'Building the runner.' });
    return (
      <SetupStep n={2} state="busy" title={title}>
        <p>{`${building} ${keepsGoing}`}</p>
        {flow.line !== undefined && <code class="build-line">{flow.line}</code>}
      </SetupStep>
    );
  }
  if (flow.phase === 'start') {
    return (
      <SetupStep n={2} state="busy" title={title}>
        <p>{t({ de: 'Startet den Runner mit dem Schlüssel.', en: 'Starting the runner with the key.' })}</p>
      </SetupStep>
    );
  }
  if (flow.phase === 'done') {
    return (
      <SetupStep n={2} state="done" title={title}>
        <p>
          {flow.built
            ? t({ de: 'Gebaut und gestartet. Er startet mit dem PC von selbst.', en: 'Built and started. It starts with the PC by itself.' })
            : t({
                de: 'Gestartet, gebaut war er schon. Er startet mit dem PC von selbst.',
                en: 'Started; it was built already. It starts with the PC by itself.',
              })}
        </p>
      </SetupStep>
    );
  }
  const failure = flow.failure ?? { code: 'failed', detail: '' };
  return (
    <SetupStep n={2} state="error" title={title}>
      <p class="setup-failure">{t(failureText(failure.code))}</p>
      {failure.detail && (
        <details class="setup-output">
          <summary>{t({ de: `Ausgabe von ${engine}`, en: `${engine} output` })}</summary>
          <pre>{failure.detail}</pre>
        </details>
      )}
    </SetupStep>
  );
}
