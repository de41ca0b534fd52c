// The runner script this PC keeps staged, and the Node.js command that names it.
import { invoke } from '../core/bridge';

const SCRIPT_IN_COMMAND = 'node runner/runner.mjs';

/** The staged runner script of this PC; asked once, kept across openings. */
let scriptPath: string | null = null;
let scriptRequest: Promise<string> | null = null;

/** One question for the staged script at a time; a failed one may be asked again. */
export function stagedScript(): Promise<string> {
  scriptRequest ??= invoke('runner_node_script').then(
    (path) => (scriptPath = path),
    (failure) => {
      scriptRequest = null;
      throw failure;
    },
  );
  return scriptRequest;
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
export const folderOf = (script: string) => script.slice(0, script.lastIndexOf('/')) || '/';

/** The staged script once it is known, or null. */
export const knownScript = () => scriptPath;
