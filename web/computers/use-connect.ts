// The state behind the connect sheet: the computer registered and its key, the way the runner is
// started, and on this PC the engine and the runner's setup.
import type { Computer, RunnerCommands } from '@marn/contract';
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import { canRunLocally } from '../core/bridge';
import { required } from '../core/api';
import { postComputer, postComputerToken } from '../core/endpoints';
import { upsertComputer } from '../core/reducers';
import { useStore } from '../core/store';
import { errorText, showToast } from '../core/toast';
import { startRunnerFlow } from './runner-flow';
import { type EngineSetup, useEngineSetup } from './use-engine-setup';
import { forgetRunnerState, type RunnerState, useRunnerState, watchedComputers } from './runner-state';
import { knownScript, stagedScript } from './staged-script';

const PHONE_QUERY = '(pointer: coarse) and (max-width: 640px)';
/** A runner's first contact may come a little before the key answer reached this page. */
const CONTACT_SLACK_MS = 5000;

export type Mode = 'here' | 'server' | 'docker' | 'node';

export interface Pending {
  id: string;
  name: string;
  token: string;
  commands: RunnerCommands;
  /** When the key answer arrived, in ms. */
  since: number;
}

export function isConnected(pending: Pending | null, computer: Computer | undefined): boolean {
  if (!pending || !computer || computer.status !== 'online' || !computer.lastSeen) return false;
  return Date.parse(computer.lastSeen) >= pending.since - CONTACT_SLACK_MS;
}

function openingMode(phone: boolean): Mode {
  if (canRunLocally()) return 'here';
  return phone ? 'server' : 'docker';
}

export interface ConnectState {
  name: string;
  setName: (name: string) => void;
  busy: boolean;
  /** Opened on a phone, which cannot be the computer itself. */
  phone: boolean;
  mode: Mode;
  setMode: (mode: Mode) => void;
  /** The computer registered and its key, once the cloud answered. */
  pending: Pending | null;
  /** The command box last copied. */
  copied: string | null;
  copy: (key: string, command: string) => Promise<void>;
  engine: EngineSetup;
  flow: RunnerState | undefined;
  /** The staged runner script of this PC, once known. */
  script: string | null;
  connected: boolean;
  create: () => Promise<void>;
  setUp: () => void;
}

/** Opened for `computer`, gives it a new key; opened for none, registers one by name. */
export function useConnect(computer: Computer | undefined, onClose: () => void): ConnectState {
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [phone, setPhone] = useState(false);
  const [mode, setMode] = useState<Mode>('docker');
  const [pending, setPending] = useState<Pending | null>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const [script, setScript] = useState(knownScript);
  const engine = useEngineSetup(mode === 'here');
  const flow = useRunnerState(pending?.id);
  const stored = useStore((s) => (pending ? s.computers.find((c) => c.id === pending.id) : undefined));
  const connected = isConnected(pending, stored);

  // Opening, and the computer it was opened for changing: start over.
  useLayoutEffect(() => {
    const isPhone = !canRunLocally() && matchMedia(PHONE_QUERY).matches;
    setPhone(isPhone);
    setName('');
    setPending(null);
    setCopied(null);
    setBusy(false);
    engine.reset();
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

  const setUp = () => {
    if (pending) void startRunnerFlow({ computerId: pending.id, name: pending.name, token: pending.token, url: pending.commands.url });
  };
  return {
    name,
    setName,
    busy,
    phone,
    mode,
    setMode,
    pending,
    copied,
    copy,
    engine,
    flow,
    script,
    connected,
    create,
    setUp,
  };
}
