// The update banner of the desktop window: a newer version on offer, being installed, or one that
// could not be installed. Showing it the first time starts the update checks.
import { Download, LoaderCircle } from 'lucide-preact';
import { useEffect } from 'preact/hooks';
import { isDesktop } from '../core/bridge';
import { useTranslate } from '../core/i18n';
import { installUpdate, laterUpdate, startUpdateChecks, useUpdateState } from './state';
import './update.css';

export function UpdateBanner() {
  const desktop = isDesktop();
  useEffect(() => {
    if (desktop) startUpdateChecks();
  }, [desktop]);
  if (!desktop) return null;
  return <UpdateLine />;
}

function UpdateLine() {
  const { t } = useTranslate();
  const { offer, installing, failed } = useUpdateState();
  if (!offer) return null;
  const { version, notes } = offer;
  if (installing) {
    return (
      <div class="update-banner" role="status">
        <LoaderCircle class="update-spin" size={16} aria-hidden="true" />
        <span class="update-message">
          {t({
            de: `Version ${version} wird installiert, die App startet gleich neu.`,
            en: `Installing version ${version}, the app restarts in a moment.`,
          })}
        </span>
      </div>
    );
  }
  return (
    <div class="update-banner" role="status">
      <Download size={16} aria-hidden="true" />
      <span class="update-message">
        {failed
          ? t({ de: `Version ${version} ließ sich nicht installieren.`, en: `Version ${version} could not be installed.` })
          : t({ de: `Version ${version} ist bereit.`, en: `Version ${version} is ready.` })}
      </span>
      {notes && (
        <span class="update-notes" title={notes}>
          {notes}
        </span>
      )}
      <button type="button" class="update-action" onClick={() => void installUpdate()}>
        {failed ? t({ de: 'Erneut versuchen', en: 'Try again' }) : t({ de: 'Jetzt installieren', en: 'Install now' })}
      </button>
      <button type="button" class="update-action" onClick={laterUpdate}>
        {t({ de: 'Später', en: 'Later' })}
      </button>
    </div>
  );
}
