// The frame of the signed-in app: navigation beside (wide) or below (narrow) the main
// column, the banners above the page, and the command palette.
import { Search } from 'lucide-preact';
import { useEffect, useState } from 'preact/hooks';
import { useTranslate } from '../core/i18n';
import { watchNeedsYou } from '../core/notify';
import { LimitBanner, OfflineBanner } from './banners';
import { WIDE, useMedia } from '../ui/media';
import { onDemand } from '../ui/on-demand';
import { Page } from './pages';
import { matchRoute, useLocation } from '../core/router';
import { Sidebar } from './sidebar';
import { TabBar } from './tab-bar';
import { UpdateBanner } from '../update';
import '../ui/controls.css';
import './shell.css';

/** Ctrl+K or Cmd+K, in any case, anywhere. */
export function isPaletteKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'k';
}

// The palette and its search are loaded the first time it opens.
const palette = onDemand(() => import('./palette').then((module) => module.Palette));

// Where the skip link leads, past the navigation.
const PAGE_ID = 'page';

export function Shell() {
  const { t } = useTranslate();
  const { path } = useLocation();
  const wide = useMedia(WIDE);
  const [paletteOpen, setPalette] = useState(false);
  const Palette = palette.use(paletteOpen);

  // While signed in, the title counts what waits for the person.
  useEffect(() => watchNeedsYou(), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isPaletteKey(event)) return;
      event.preventDefault();
      setPalette((open) => !open);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  const openPalette = () => setPalette(true);
  return (
    <div class={wide ? 'shell wide' : 'shell narrow'}>
      <a
        class="skip-link"
        href={`#${PAGE_ID}`}
        onClick={(event) => {
          event.preventDefault();
          document.getElementById(PAGE_ID)?.focus();
        }}
      >
        {t({ de: 'Zum Inhalt springen', en: 'Skip to content' })}
      </a>
      {wide && <Sidebar onSearch={openPalette} />}
      <div class="shell-main">
        <OfflineBanner />
        <LimitBanner />
        <UpdateBanner />
        <main class="page" id={PAGE_ID} tabIndex={-1} key={path}>
          <Page route={matchRoute(path)} />
        </main>
      </div>
      {!wide && <TabBar />}
      {!wide && !path.startsWith('/chat/') && (
        <button type="button" class="search-fab" aria-label={t({ de: 'Suchen oder Befehl', en: 'Search or command' })} onClick={openPalette}>
          <Search size={20} aria-hidden="true" />
        </button>
      )}
      {paletteOpen && Palette && <Palette onClose={() => setPalette(false)} />}
    </div>
  );
}
