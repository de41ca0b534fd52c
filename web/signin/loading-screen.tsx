// The screen shown while the workspace loads, or while the cloud cannot be reached.
import { CloudOff } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { signOut } from '../core/session';
import { useStore } from '../core/store';
import { BotTrio } from './bot-trio';
import './screens.css';

export function LoadingScreen() {
  const { t } = useTranslate();
  const offline = useStore((s) => s.link === 'offline');
  return (
    <main class="gate">
      <div class="gate-content" style={{ maxWidth: 420 }}>
        <BotTrio size={48} />
        {offline ? (
          <div class="gate-offline">
            <CloudOff size={24} aria-hidden="true" />
            <h1>{t({ de: 'Marn Cloud ist gerade nicht erreichbar', en: 'Marn Cloud cannot be reached right now' })}</h1>
            <p class="gate-line">
              {t({
                de: 'Die App versucht es alle paar Sekunden weiter. Prüfe solange deine Verbindung.',
                en: 'The app keeps trying every few seconds. Meanwhile, check your connection.',
              })}
            </p>
            <button type="button" class="button" onClick={() => void signOut()}>
              {t({ de: 'Abmelden', en: 'Sign out' })}
            </button>
          </div>
        ) : (
          <p class="gate-status" role="status">
            {t({ de: 'Deine Marn wird geladen …', en: 'Loading your marn …' })}
          </p>
        )}
      </div>
    </main>
  );
}
