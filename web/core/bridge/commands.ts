// The desktop shell's commands and events: each name with what it takes and what it gives,
// so a call site names a command of this map and gets its answer's type.

/** The container engine on this PC. */
export interface EngineStatus {
  engine: 'docker' | 'podman' | null;
  installed: boolean;
  running: boolean;
  version: string | null;
}

/** What `update_check` answers about a newer version. */
export interface UpdateInfo {
  version: string;
  notes: string | null;
}

/** What the loopback listener hands back. */
export interface LoginReturn {
  code: string | null;
  state: string | null;
  error: string | null;
}

/** One line of a local runner's setup log. */
export interface RunnerLogLine {
  computerId: string;
  line: string;
}

type None = Record<string, never>;
interface OfComputer {
  computerId: string;
}

export interface Commands {
  start_login_listener: { args: None; answer: number };
  update_check: { args: None; answer: UpdateInfo | null };
  update_install: { args: None; answer: null };
  runner_status: { args: None; answer: EngineStatus };
  runner_start_engine: { args: None; answer: null };
  runner_install_engine: { args: None; answer: null };
  /** The path of the staged runner script. */
  runner_node_script: { args: None; answer: string };
  /** Computer id and container state of each runner container on this PC. */
  runner_local: { args: None; answer: [string, string][] };
  /** True when an image was built now, false when it existed already. */
  runner_build: { args: OfComputer; answer: boolean };
  runner_start: { args: OfComputer & { token: string; url: string }; answer: null };
  runner_resume: { args: OfComputer; answer: null };
  /** True when the container was removed. */
  runner_remove: { args: OfComputer; answer: boolean };
}

export type Command = keyof Commands;

/** The arguments of a command, left out where it takes none. */
export type CommandArgs<C extends Command> = Commands[C]['args'] extends None ? [] : [Commands[C]['args']];

export interface Events {
  'marn://login': LoginReturn;
  'marn://runner-log': RunnerLogLine;
}
