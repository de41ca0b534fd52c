// @ts-check
// Finds a program on PATH, as a shell would.
import { accessSync, constants } from 'node:fs';
import path from 'node:path';

/**
 * The first executable of these names on PATH, or null.
 * @param {string[]} names
 */
export function findOnPath(names) {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of names) {
      try {
        accessSync(path.join(dir, name), constants.X_OK);
        return path.join(dir, name);
      } catch {
        // Not here.
      }
    }
  }
  return null;
}
