import { readFileSync } from 'node:fs';
import { fileURLToPath, URL as NodeURL } from 'node:url';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const script = readFileSync(fileURLToPath(new NodeURL('./boot.js', import.meta.url)), 'utf8');

function boot(search: string, prefersDark: boolean) {
  window.history.replaceState(null, '', `/${search}`);
  vi.stubGlobal('matchMedia', (q: string) => ({ matches: q === '(prefers-color-scheme: dark)' && prefersDark }));
  new Function(script)();
  const root = document.documentElement;
  return { theme: root.getAttribute('data-theme'), lang: root.getAttribute('lang') };
}

describe('boot.js', () => {
  beforeEach(() => {
    localStorage.clear();
    document.documentElement.setAttribute('data-theme', 'dark');
    document.documentElement.setAttribute('lang', 'de');
  });

  it.each([
    // search, system dark, stored theme, stored lang, data-theme, lang
    ['', true, null, null, 'dark', 'de'],
    ['', false, null, null, 'light', 'de'],
    ['?theme=light&lang=en', true, 'light', 'en', 'light', 'en'],
    ['?theme=dark', false, 'dark', null, 'dark', 'de'],
    ['?theme=system', false, 'system', null, 'light', 'de'],
    ['?theme=blue&lang=fr', true, null, null, 'dark', 'de'],
  ])('%s (system dark: %s)', (search, dark, storedTheme, storedLang, theme, lang) => {
    expect(boot(search, dark)).toEqual({ theme, lang });
    expect(localStorage.getItem('marn.theme')).toBe(storedTheme);
    expect(localStorage.getItem('marn.lang')).toBe(storedLang);
    expect(location.search).toBe(search);
  });

  it('keeps earlier choices when the address has none', () => {
    localStorage.setItem('marn.theme', 'light');
    localStorage.setItem('marn.lang', 'en');
    expect(boot('', true)).toEqual({ theme: 'light', lang: 'en' });
  });

  it('keeps the defaults when storage fails', () => {
    const denied = () => {
      throw new Error('denied');
    };
    vi.stubGlobal('localStorage', { getItem: denied, setItem: denied });
    expect(boot('?theme=light', false)).toEqual({ theme: 'dark', lang: 'de' });
    vi.unstubAllGlobals();
  });
});
