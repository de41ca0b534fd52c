// The browser's address: a field to open pages for the person holding it, the page shown for anyone else.
import { ArrowRight, Globe } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { displayAddress } from './address';
import type { BrowserSteering } from './use-browser';

export function BrowserAddress({ computerId, steering, offline }: { computerId: string; steering: BrowserSteering; offline: boolean }) {
  const { t } = useTranslate();
  const { frame, inControl, busy, address, setAddress, openAddress } = steering;
  if (inControl) {
    return (
      <form class="browser-address" onSubmit={openAddress}>
        <Globe size={16} aria-hidden="true" />
        <label class="visually-hidden" for={`address-${computerId}`}>
          {t({ de: 'Adresse', en: 'Address' })}
        </label>
        <input
          id={`address-${computerId}`}
          value={address}
          placeholder={t({ de: 'Adresse eingeben', en: 'Enter an address' })}
          inputMode="url"
          autocomplete="off"
          spellcheck={false}
          onInput={(e) => setAddress(e.currentTarget.value)}
        />
        <button type="submit" class="icon-button small" aria-label={t({ de: 'Seite öffnen', en: 'Open the page' })} disabled={busy || !address.trim()}>
          <ArrowRight size={16} aria-hidden="true" />
        </button>
      </form>
    );
  }
  const shownAddress = frame ? displayAddress(frame.url) : '';
  return (
    <div class="browser-address">
      <Globe size={16} aria-hidden="true" />
      <span class="browser-shown-address" title={frame?.url}>
        {!frame ? t({ de: 'Noch keine Seite offen', en: 'No page open yet' }) : shownAddress || t({ de: 'Leere Seite', en: 'Blank page' })}
      </span>
      {offline && <span class="badge muted">offline</span>}
    </div>
  );
}
