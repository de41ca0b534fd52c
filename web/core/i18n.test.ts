import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyTheme, setLang, setTheme, startLookAndLanguage, translate } from './i18n';
import { getState, initialState, resetState } from './store';

let systemDark = false;
let onSystemChange: () => void = () => {};

beforeEach(() => {
  localStorage.clear();
  resetState();
  systemDark = false;
  vi.stubGlobal('matchMedia', () => ({
    get matches() {
      return systemDark;
    },
    addEventListener: (_: string, listener: () => void) => (onSystemChange = listener),
  }));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const look = () => document.documentElement.dataset.theme;

describe('language', () => {
  it('translates text pairs and leaves plain texts', () => {
    expect([translate({ de: 'Ja', en: 'Yes' }, 'en'), translate('Team', 'de')]).toEqual(['Yes', 'Team']);
  });

  it('stores the language, marks the page and tells the store', () => {
    setLang('en');
    expect([localStorage.getItem('marn.lang'), document.documentElement.lang, getState().lang]).toEqual(['en', 'en', 'en']);
  });

  it('starts German without stored choices', () => {
    expect(initialState()).toMatchObject({ lang: 'de', theme: 'system', phase: 'signed-out' });
  });

  it('still switches for the current page when storage fails', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    setLang('en');
    setTheme('dark');
    expect([getState().lang, getState().theme, look()]).toEqual(['en', 'dark', 'dark']);
  });
});

describe('theme', () => {
  it.each([
    ['system', false, 'light'],
    ['system', true, 'dark'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
  ] as const)('%s with system dark %s looks %s', (theme, dark, expected) => {
    systemDark = dark;
    applyTheme(theme);
    expect(look()).toBe(expected);
  });

  it('follows the system while system is chosen, and stays put otherwise', () => {
    startLookAndLanguage();
    expect(look()).toBe('light');
    systemDark = true;
    onSystemChange();
    expect(look()).toBe('dark');
    setTheme('light');
    expect(localStorage.getItem('marn.theme')).toBe('light');
    systemDark = false;
    onSystemChange();
    systemDark = true;
    onSystemChange();
    expect(look()).toBe('light');
  });
});
