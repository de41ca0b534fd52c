// Said where a change needs more than the read access the person's Ulvarion connection has,
// with the way out: signing in again to choose more.
import type { TextPair } from '@marn/contract';
import { useState } from 'preact/hooks';
import { useTranslate } from '../core/i18n';
import { signOut } from '../core/session';
import { startSignIn } from './flow';
import './read-only-notice.css';

/** `body` says what the page needs the write access for. */
export function ReadOnlyNotice({ body }: { body: TextPair }) {
  const { t } = useTranslate();
  const [leaving, setLeaving] = useState(false);
  const reconnect = async () => {
    setLeaving(true);
    await signOut();
    await startSignIn();
  };
  return (
    <div class="read-only-notice" role="status">
      <p>
        <strong>{t({ de: 'Deine Ulvarion-Verbindung darf nur lesen.', en: 'Your Ulvarion connection may only read.' })}</strong> {t(body)}
      </p>
      <button type="button" class="button" disabled={leaving} onClick={() => void reconnect()}>
        {t({ de: 'Neu verbinden', en: 'Connect again' })}
      </button>
    </div>
  );
}
