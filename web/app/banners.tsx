// The banners above the page: no connection, and the AI budget near or over its limit.
import { CloudOff, TriangleAlert } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { money } from '../core/format';
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import { limitState, type LimitState } from './limit';
import { Link } from '../ui/link';
import './banners.css';

export function OfflineBanner() {
  const { t } = useTranslate();
  const offline = useStore((s) => s.link === 'offline');
  if (!offline) return null;
  return (
    <div class="banner banner-warn" role="status">
      <CloudOff size={16} aria-hidden="true" />
      <span>{t({ de: 'Keine Verbindung zu Marn Cloud. Die App versucht es weiter.', en: 'No connection to Marn Cloud. The app keeps trying.' })}</span>
    </div>
  );
}

export function LimitBanner() {
  const { t, lang } = useTranslate();
  const spend = useStore((s) => s.spend);
  // The state the person hid, remembered while the shell is shown.
  const [hidden, setHidden] = useState<LimitState | null>(null);
  const state = limitState(spend);
  if (!state || !spend?.limitEur || state === hidden) return null;
  const link = (
    <Link class="banner-link" href="/settings#ai-spend">
      {state === 'over' ? t({ de: 'Limit anheben', en: 'Raise the limit' }) : t({ de: 'Ansehen', en: 'View' })}
    </Link>
  );
  if (state === 'over') {
    return (
      <div class="banner banner-danger" role="status">
        <TriangleAlert size={16} aria-hidden="true" />
        <span>
          {t({
            de: 'Das KI-Budget für diesen Monat ist aufgebraucht. Die Bots antworten erst wieder mit einem höheren Limit oder im nächsten Monat.',
            en: "This month's AI budget is used up. The bots answer again with a higher limit or next month.",
          })}
        </span>
        {link}
      </div>
    );
  }
  const percent = Math.floor((spend.eur / spend.limitEur) * 100);
  const eur = money(spend.eur, lang);
  const limit = money(spend.limitEur, lang);
  return (
    <div class="banner banner-warn" role="status">
      <TriangleAlert size={16} aria-hidden="true" />
      <span>
        {t({
          de: `${percent} % des KI-Budgets sind verbraucht: ${eur} von ${limit}.`,
          en: `${percent} % of the AI budget is used: ${eur} of ${limit}.`,
        })}
      </span>
      {link}
      <button type="button" class="banner-hide" onClick={() => setHidden(state)}>
        {t({ de: 'Ausblenden', en: 'Hide' })}
      </button>
    </div>
  );
}
