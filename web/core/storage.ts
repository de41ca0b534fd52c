// Local and session storage behind a wrapper: a failing read counts as no value,
// a failing write is skipped, so the app keeps working for the current page.

interface StorageArea {
  get(key: string): string | null;
  set(key: string, value: string): void;
  remove(key: string): void;
}

function wrap(open: () => Storage): StorageArea {
  return {
    get(key) {
      try {
        return open().getItem(key);
      } catch {
        return null;
      }
    },
    set(key, value) {
      try {
        open().setItem(key, value);
      } catch {
        // Storage refused: the value lives only in the current page.
      }
    },
    remove(key) {
      try {
        open().removeItem(key);
      } catch {
        // Storage refused: nothing to remove.
      }
    },
  };
}

export const local = wrap(() => localStorage);
export const session = wrap(() => sessionStorage);

export const SESSION_KEY = 'marn.session';
export const WORKSPACE_KEY = 'marn.workspace';
export const THEME_KEY = 'marn.theme';
export const LANG_KEY = 'marn.lang';
export const LOGIN_KEY = 'marn.login';
export const NOTIFY_KEY = 'marn.notify';
export const ZONE_SETTLED_KEY = 'marn.zoneSettled';
