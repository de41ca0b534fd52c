// @ts-check
// A stand-in for the desktop's default browser: GIO hands http(s) addresses to a script that
// records them (and, given a follow script, does what a person would do in the browser).
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, existsSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** @param {{ follow?: string }} [options] */
export function standInBrowser({ follow } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'marn-browser-'));
  const log = join(root, 'opened.txt');
  const script = join(root, 'browser');
  mkdirSync(join(root, 'data/applications'), { recursive: true });
  mkdirSync(join(root, 'config'), { recursive: true });
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n${follow ? `exec node '${follow}' "$1"\n` : ''}`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(root, 'data/applications/stand-in-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  writeFileSync(
    join(root, 'config/mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\nx-scheme-handler/https=stand-in-browser.desktop\n',
  );
  return {
    env: { XDG_DATA_HOME: join(root, 'data'), XDG_CONFIG_HOME: join(root, 'config'), XDG_DATA_DIRS: `${join(root, 'data')}:/usr/local/share:/usr/share` },
    opened: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}
