// The sheet that registers a computer (or gives one a new key) and leads through starting its runner:
// on this PC by the app itself, on another machine with one command, or by hand.
import { COMPUTER_NAME_MAX } from '@marn/contract/limits';
import type { Computer, RunnerCommands } from '@marn/contract';
import type { ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import { LoaderCircle } from 'lucide-preact';
import { type BridgeFailure, canRunLocally, invoke, normaliseFailure, openUrl } from '../core/bridge';
import { required } from '../core/api';
import { postComputer, postComputerToken } from '../core/endpoints';
import { useTranslate } from '../core/i18n';
import { upsertComputer } from '../core/reducers';
import { useStore } from '../core/store';
import { errorText, showToast } from '../core/toast';
import { Choices } from '../ui/choices';
import { Sheet } from '../ui/sheet';
import { engineName } from './actions';
import { PendingFooter } from './connect-footer';
import { CommandBox, KeyWarning, SetupStep, WaitStep } from './connect-setup';
import { useEngineStatus } from './engine-poll';
import { failureText } from './failure';
import { type EngineAction, EngineStep, RunnerStep } from './here-steps';
import { startRunnerFlow } from './runner-flow';
import { forgetRunnerState, useRunnerState, watchedComputers } from './runner-state';

/** Where the Docker engine's installation guide for Linux lives. */
export const DOCKER_INSTALL_URL = 'https://docs.docker.com/engine/install/';

const PHONE_QUERY = '(pointer: coarse) and (max-width: 640px)';
/** A runner's first contact may come a little before the key answer reached this page. */
const CONTACT_SLACK_MS = 5000;
const SCRIPT_IN_COMMAND = 'node runner/runner.mjs';

export type Mode = 'here' | 'server' | 'docker' | 'node';

export interface Pending {
  id: string;
  name: string;
  token: string;
  commands: RunnerCommands;
  /** When the key answer arrived, in ms. */
  since: number;
}

/** The staged runner script of this PC; asked once, kept across openings. */
let scriptPath: string | null = null;
let scriptRequest: Promise<string> | null = null;

/** One question for the staged script at a time; a failed one may be asked again. */
function stagedScript(): Promise<string> {
  scriptRequest ??= invoke('runner_node_script').then(
    (path) => (scriptPath = path),
    (failure) => {
      scriptRequest = null;
      throw failure;
    },
  );
  return scriptRequest;
}

export function isConnected(pending: Pending | null, computer: Computer | undefined): boolean {
  if (!pending || !computer || computer.status !== 'online' || !computer.lastSeen) return false;
  return Date.parse(computer.lastSeen) >= pending.since - CONTACT_SLACK_MS;
}

/**
 * `text` as one word for a POSIX shell: in double quotes, or, when it holds a character a shell
 * still reads inside those (`"`, `$`, a backquote, a backslash, `!`), in single quotes.
 */
export function shellQuoted(text: string): string {
  if (!/["$`\\!]/.test(text)) return `"${text}"`;
  return `'${text.replaceAll("'", "'\\''")}'`;
}

/** The Node.js command, naming the staged script when this PC has one. */
export function nodeCommand(command: string, script: string | null): string {
  const at = script ? command.indexOf(SCRIPT_IN_COMMAND) : -1;
  if (!script || at < 0) return command;
  return `${command.slice(0, at)}node ${shellQuoted(script)}${command.slice(at + SCRIPT_IN_COMMAND.length)}`;
}

/** The folder that holds the staged script. */
const folderOf = (script: string) => script.slice(0, script.lastIndexOf('/')) || '/';

function openingMode(phone: boolean): Mode {
  if (canRunLocally()) return 'here';
  return phone ? 'server' : 'docker';
}

function NameForm(props: { name: string; busy: boolean; onName: (name: string) => void; onSubmit: () => void }) {
  const { t } = useTranslate();
  return (
    <form
      id="connect-name"
      onSubmit={(e) => {
        e.preventDefault();
        props.onSubmit();
      }}
    >
      <div class="field">
        <label for="connect-name-field">{t({ de: 'Name für diesen Rechner', en: 'Name for this computer' })}</label>
        <input
          id="connect-name-field"
          value={props.name}
          maxLength={COMPUTER_NAME_MAX}
          placeholder={t({ de: 'Büro-PC', en: 'Office PC' })}
          aria-describedby="connect-name-hint"
          onInput={(e) => props.onName(e.currentTarget.value)}
        />
        <p id="connect-name-hint" class="field-hint">
          {t({
            de: 'So erscheint er bei den Bots, zum Beispiel „Büro-PC“ oder „Laptop“.',
            en: 'This is how bots see it, for example "Office PC" or "Laptop".',
          })}
        </p>
      </div>
      <p class="connect-note">
        {canRunLocally()
          ? t({
              de: 'Danach richtet die App den Runner auf diesem PC ein, oder du startest ihn mit einem Befehl auf einem anderen Rechner. Den Runner gibt es als offenen Quelltext; er wählt sich von dort aus bei Marn Cloud ein.',
              en: 'Then the app sets the runner up on this PC, or you start it with a command on another computer. The runner is open source; it dials out from there to Marn Cloud.',
            })
          : t({
              de: 'Danach bekommst du einen Schlüssel und den Befehl, der den Runner startet. Den Runner gibt es als offenen Quelltext; er wählt sich von deinem Gerät aus bei Marn Cloud ein.',
              en: 'Then you get a key and the command that starts the runner. The runner is open source; it dials out from your device to Marn Cloud.',
            })}
      </p>
    </form>
  );
}

export function ConnectSheet({ computer, onClose }: { computer?: Computer; onClose: () => void }) {
  const { t } = useTranslate();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [phone, setPhone] = useState(false);
  const [mode, setMode] = useState<Mode>('docker');
  const [pending, setPending] = useState<Pending | null>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const [engineAction, setEngineAction] = useState<EngineAction>(null);
  const [engineFailure, setEngineFailure] = useState<BridgeFailure | null>(null);
  const [script, setScript] = useState(scriptPath);
  const status = useEngineStatus(mode === 'here');
  const flow = useRunnerState(pending?.id);
  const stored = useStore((s) => (pending ? s.computers.find((c) => c.id === pending.id) : undefined));
  const connected = isConnected(pending, stored);
  const e = engineName(status);

  // Opening, and the computer it was opened for changing: start over.
  useLayoutEffect(() => {
    const isPhone = !canRunLocally() && matchMedia(PHONE_QUERY).matches;
    setPhone(isPhone);
    setName('');
    setPending(null);
    setCopied(null);
    setBusy(false);
    setEngineAction(null);
    setEngineFailure(null);
    setMode(openingMode(isPhone));
    if (!computer) return;
    let open = true;
    setBusy(true);
    void (async () => {
      try {
        const answer = required(await postComputerToken(computer.id));
        if (open) setPending({ id: computer.id, name: computer.name, token: answer.token, commands: answer.commands, since: Date.now() });
      } catch (error) {
        // Said even after the sheet closed: the person asked for the key and has none.
        showToast(errorText(error, { de: 'Kein neuer Schlüssel.', en: 'No new key.' }));
        if (!open) return;
        onClose();
      }
      if (open) setBusy(false);
    })();
    return () => {
      open = false;
    };
  }, [computer?.id]);

  // The pending computer is watched while it is shown; its finished flow is forgotten when it goes.
  useLayoutEffect(() => {
    if (!pending) return;
    const id = pending.id;
    watchedComputers.add(id);
    return () => {
      watchedComputers.delete(id);
      forgetRunnerState(id);
    };
  }, [pending?.id]);

  useEffect(() => {
    if (status?.running) {
      setEngineAction(null);
      setEngineFailure(null);
    }
  }, [status?.running]);

  // Both ways by hand name where this PC keeps the runner files.
  useEffect(() => {
    if ((mode !== 'node' && mode !== 'docker') || !pending || script || !canRunLocally()) return;
    let current = true;
    stagedScript().then(
      (path) => current && setScript(path),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [mode, script, pending]);

  const create = async () => {
    const trimmed = name.trim();
    if (!trimmed || busy) return;
    setBusy(true);
    try {
      const answer = required(await postComputer(trimmed));
      upsertComputer(answer.computer);
      setPending({ id: answer.computer.id, name: answer.computer.name, token: answer.token, commands: answer.commands, since: Date.now() });
    } catch (error) {
      showToast(errorText(error, { de: 'Der Rechner wurde nicht angelegt.', en: 'The computer was not created.' }));
    }
    setBusy(false);
  };

  const copy = async (key: string, command: string) => {
    try {
      await navigator.clipboard.writeText(command);
      setCopied(key);
    } catch {
      setCopied(null);
    }
  };

  const startEngine = async () => {
    setEngineFailure(null);
    setEngineAction('starting');
    try {
      await invoke('runner_start_engine');
    } catch (rejection) {
      setEngineAction(null);
      setEngineFailure(normaliseFailure(rejection));
    }
  };

  const getEngine = () => {
    setEngineFailure(null);
    void openUrl(DOCKER_INSTALL_URL).catch(() => {});
    setEngineAction('installing');
  };

  const setUp = () => {
    if (pending) void startRunnerFlow({ computerId: pending.id, name: pending.name, token: pending.token, url: pending.commands.url });
  };

  const box = (key: string, command: string) => <CommandBox command={command} copied={copied === key} onCopy={() => copy(key, command)} />;

  const title = computer
    ? t({ de: `Neuer Schlüssel für ${computer.name}`, en: `New key for ${computer.name}` })
    : t({ de: 'Rechner verbinden', en: 'Connect a computer' });

  let body: ComponentChildren;
  let footer: ComponentChildren;
  if (!pending && computer) {
    body = (
      <p class="connect-waiting">
        <LoaderCircle class="computers-spinner" size={18} aria-hidden="true" />
        {t({ de: 'Erzeugt den Schlüssel …', en: 'Creating the key …' })}
      </p>
    );
  } else if (!pending) {
    body = <NameForm name={name} busy={busy} onName={setName} onSubmit={create} />;
    footer = (
      <>
        <button type="button" class="button" onClick={onClose}>
          {t({ de: 'Abbrechen', en: 'Cancel' })}
        </button>
        <button type="submit" form="connect-name" class="button primary" disabled={!name.trim() || busy}>
          {t({ de: 'Weiter', en: 'Continue' })}
        </button>
      </>
    );
  } else {
    const { commands } = pending;
    const folder = script && (
      <p class="connect-folder">
        {t({ de: 'Die Runner-Dateien liegen auf diesem PC in ', en: 'On this PC the runner files are in ' })}
        <code>{folderOf(script)}</code>
      </p>
    );
    const choices = [
      ...(canRunLocally() ? [{ value: 'here' as const, label: t({ de: 'Dieser PC', en: 'This PC' }) }] : []),
      { value: 'server' as const, label: t({ de: 'Anderer Rechner', en: 'Another computer' }) },
      { value: 'docker' as const, label: t({ de: 'Von Hand', en: 'By hand' }) },
    ];
    body = (
      <>
        {phone && (
          <p class="connect-notice">
            {t({
              de: 'Auf dem Handy selbst läuft kein Rechner. Richte ihn auf einem PC oder Server ein; was die Bots dort tun, siehst du auch hier.',
              en: 'A phone cannot be the computer itself. Set it up on a PC or server; you see what the bots do there from here too.',
            })}
          </p>
        )}
        <Choices
          label={t({ de: 'Wo der Runner läuft', en: 'Where the runner runs' })}
          choices={choices}
          value={mode === 'node' ? 'docker' : mode}
          onChange={setMode}
        />
        {mode === 'here' && (
          <ol class="setup-steps">
            <EngineStep status={status} action={engineAction} failure={engineFailure} />
            <RunnerStep flow={flow} engine={e} />
            <WaitStep n={3} busy={flow?.phase === 'done'} connected={connected} />
          </ol>
        )}
        {mode === 'server' &&
          (commands.serverReachable ? (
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
                  {box('server', commands.server)}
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
          ))}
        {mode === 'docker' && (
          <>
            <KeyWarning />
            {folder}
            <ol class="setup-steps">
              <SetupStep n={1} state="todo" title={t({ de: 'Runner bauen (einmal)', en: 'Build the runner (once)' })}>
                <p>
                  {t({
                    de: 'Im Ordner von Ulvarion Marn, in dem der Unterordner „runner“ liegt.',
                    en: 'In the Ulvarion Marn folder that holds the "runner" subfolder.',
                  })}
                </p>
                {box('build', commands.build)}
              </SetupStep>
              <SetupStep n={2} state="todo" title={t({ de: 'Runner starten', en: 'Start the runner' })}>
                <p>
                  {t({
                    de: 'Läuft im Hintergrund weiter und startet nach einem Neustart von selbst.',
                    en: 'Keeps running in the background and restarts on its own after a reboot.',
                  })}
                </p>
                {box('run', commands.docker)}
              </SetupStep>
              <WaitStep n={3} busy={false} connected={connected} />
            </ol>
            <button type="button" class="link-button" onClick={() => setMode('node')}>
              {t({ de: 'Ohne Docker starten (Node.js)', en: 'Start without Docker (Node.js)' })}
            </button>
          </>
        )}
        {mode === 'node' && (
          <>
            <KeyWarning />
            {folder}
            <ol class="setup-steps">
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
                {box('node', nodeCommand(commands.node, script))}
              </SetupStep>
              <WaitStep n={2} busy={false} connected={connected} />
            </ol>
            <button type="button" class="link-button" onClick={() => setMode('docker')}>
              {t({ de: 'Zurück zu Docker', en: 'Back to Docker' })}
            </button>
          </>
        )}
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
      </>
    );
    footer = <PendingFooter here={mode === 'here'} {...{ connected, flow, status, engineAction, e, onClose, startEngine, getEngine, setUp }} />;
  }

  return (
    <Sheet title={title} width={580} onClose={onClose} footer={footer}>
      {body}
    </Sheet>
  );
}
