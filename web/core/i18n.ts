// Language and look: the person's choices, stored and mirrored on the root element.
import type { Lang, TextPair } from '@marn/contract';
import { LANG_KEY, local, THEME_KEY } from './storage';
import { getState, update, useStore } from './store';
import type { Theme } from './types';

const DARK_QUERY = '(prefers-color-scheme: dark)';

/** A plain text stays as it is; a text pair gives its text in `lang`. */
export function translate(value: string | TextPair, lang: Lang): string {
  return typeof value === 'string' ? value : value[lang];
}

/** The current language and a translator bound to it; the view redraws when the language changes. */
export function useTranslate(): { lang: Lang; t: (value: string | TextPair) => string } {
  const lang = useStore((s) => s.lang);
  return { lang, t: (value) => translate(value, lang) };
}

export function setLang(lang: Lang): void {
  local.set(LANG_KEY, lang);
  document.documentElement.lang = lang;
  update(() => ({ lang }));
}

export function applyTheme(theme: Theme): void {
  const dark = theme === 'dark' || (theme === 'system' && matchMedia(DARK_QUERY).matches);
  document.documentElement.dataset.theme = dark ? 'dark' : 'light';
}

export function setTheme(theme: Theme): void {
  local.set(THEME_KEY, theme);
  applyTheme(theme);
  update(() => ({ theme }));
}

/** Applies the stored choices and keeps `system` in step with the system's dark mode. */
export function startLookAndLanguage(): void {
  const { theme, lang } = getState();
  applyTheme(theme);
  document.documentElement.lang = lang;
  matchMedia(DARK_QUERY).addEventListener('change', () => applyTheme(getState().theme));
}
