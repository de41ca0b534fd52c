// The ways to start the runner by hand or on another machine, each as numbered steps with its commands.
import type { RunnerCommands } from '@marn/contract';
import type { ComponentChildren } from 'preact';
import { canRunLocally } from '../core/bridge';
import { useTranslate } from '../core/i18n';
import { CommandBox, KeyWarning, SetupStep, WaitStep } from './connect-setup';
import { failureText } from './failure';
import { folderOf, nodeCommand } from './staged-script';
import type { ConnectState } from './use-connect';

interface WayProps {
  state: ConnectState;
  commands: RunnerCommands;
}

const box = (state: ConnectState, key: string, command: string) => (
  <CommandBox command={command} copied={state.copied === key} onCopy={() => state.copy(key, command)} />
);

function ScriptFolder({ script }: { script: string | null }) {
  const { t } = useTranslate();
  if (!script) return null;
  return (
    <p class="connect-folder">
      {t({ de: 'Die Runner-Dateien liegen auf diesem PC in ', en: 'On this PC the runner files are in ' })}
      <code>{folderOf(script)}</code>
    </p>
  );
}

/** The frame of both ways by hand: the key warning, where the files are, the steps and the switch to the other way. */
function ByHand(props: { script: string | null; children: ComponentChildren; switchLabel: string; onSwitch: () => void }) {
  return (
    <>
      <KeyWarning />
      <ScriptFolder script={props.script} />
      <ol class="setup-steps">{props.children}</ol>
      <button type="button" class="link-button" onClick={props.onSwitch}>
        {props.switchLabel}
      </button>
    </>
  );
}

/** One command for a Linux or macOS machine with Docker, when other machines can reach this cloud. */
export function ServerWay({ state, commands }: WayProps) {
  const { t } = useTranslate();
  const { connected } = state;
  return commands.serverReachable ? (
    <>
      <KeyWarning />
      <ol class="setup-steps">
        <SetupStep n={1} state="todo" title={t({ de: 'Im Terminal ausführen', en: 'Run it in a terminal' })}>
          <p>
            {t({
              de: 'Auf Linux oder macOS mit Docker, auch auf einem Server per SSH. Das Skript lädt den Runner von Marn Cloud, baut ihn und startet ihn so, dass er Neustarts übersteht.',
              en: 'On Linux or macOS with Docker, also on a server over SSH. The script downloads the runner from Marn Cloud, builds it and starts it so that it survives restarts.',
            })}
          </p>
          {box(state, 'server', commands.server)}
        </SetupStep>
        <WaitStep n={2} busy={false} connected={connected} />
      </ol>
    </>
  ) : (
    <p class="connect-notice">
      {t({
        de: `Diese Marn Cloud läuft nur auf einem einzelnen Rechner (${commands.url}). Andere Rechner erreichen sie nicht: Richte den Runner auf dem Rechner ein, auf dem sie läuft, ${canRunLocally() ? 'unter „Dieser PC“' : 'unter „Von Hand“'}.`,
        en: `This Marn Cloud runs on a single computer only (${commands.url}). Other computers cannot reach it: set the runner up on the computer it runs on, ${canRunLocally() ? 'under "This PC"' : 'under "By hand"'}.`,
      })}
    </p>
  );
}

/** Building and starting the runner container by hand. */
export function DockerWay({ state, commands }: WayProps) {
  const { t } = useTranslate();
  const { script, connected, setMode } = state;
  return (
    <ByHand script={script} switchLabel={t({ de: 'Ohne Docker starten (Node.js)', en: 'Start without Docker (Node.js)' })} onSwitch={() => setMode('node')}>
      <SetupStep n={1} state="todo" title={t({ de: 'Runner bauen (einmal)', en: 'Build the runner (once)' })}>
        <p>
          {t({
            de: 'Im Ordner von Ulvarion Marn, in dem der Unterordner „runner“ liegt.',
            en: 'In the Ulvarion Marn folder that holds the "runner" subfolder.',
          })}
        </p>
        {box(state, 'build', commands.build)}
      </SetupStep>
      <SetupStep n={2} state="todo" title={t({ de: 'Runner starten', en: 'Start the runner' })}>
        <p>
          {t({
            de: 'Läuft im Hintergrund weiter und startet nach einem Neustart von selbst.',
            en: 'Keeps running in the background and restarts on its own after a reboot.',
          })}
        </p>
        {box(state, 'run', commands.docker)}
      </SetupStep>
      <WaitStep n={3} busy={false} connected={connected} />
    </ByHand>
  );
}

/** Starting the runner script with Node.js, without Docker. */
export function NodeWay({ state, commands }: WayProps) {
  const { t } = useTranslate();
  const { script, connected, setMode } = state;
  return (
    <ByHand script={script} switchLabel={t({ de: 'Zurück zu Docker', en: 'Back to Docker' })} onSwitch={() => setMode('docker')}>
      <SetupStep n={1} state="todo" title={t({ de: 'Runner starten (Node.js 22)', en: 'Start the runner (Node.js 22)' })}>
        <p>
          {script
            ? t({
                de: 'In einem Terminal auf diesem PC, Node.js 22 muss installiert sein. Ohne Docker laufen Befehle direkt auf diesem PC, mit deinen Rechten: lass den Bot vor jedem Befehl fragen.',
                en: 'In a terminal on this PC, with Node.js 22 installed. Without Docker commands run directly on this PC with your rights: let the bot ask before every command.',
              })
            : t({
                de: 'Im Ordner von Ulvarion Marn, in dem der Unterordner „runner“ liegt. Ohne Docker laufen Befehle direkt auf diesem Gerät, mit deinen Rechten: lass den Bot vor jedem Befehl fragen.',
                en: 'In the Ulvarion Marn folder that holds the "runner" subfolder. Without Docker commands run directly on this device with your rights: let the bot ask before every command.',
              })}
        </p>
        {box(state, 'node', nodeCommand(commands.node, script))}
      </SetupStep>
      <WaitStep n={2} busy={false} connected={connected} />
    </ByHand>
  );
}

/** What a screen reader hears as the runner is set up and connects. */
export function ConnectAnnouncement({ state }: { state: ConnectState }) {
  const { t } = useTranslate();
  const { connected, flow } = state;
  return (
    <p class="visually-hidden" aria-live="polite">
      {connected
        ? t({ de: 'Verbunden.', en: 'Connected.' })
        : flow?.phase === 'failed'
          ? t(failureText(flow.failure?.code ?? 'failed'))
          : flow?.phase === 'build'
            ? t({ de: 'Baut den Runner.', en: 'Building the runner.' })
            : flow?.phase === 'start'
              ? t({ de: 'Startet den Runner.', en: 'Starting the runner.' })
              : ''}
    </p>
  );
}
