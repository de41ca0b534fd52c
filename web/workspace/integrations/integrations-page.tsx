// The services of the person's Ulvarion account that bots may use, relayed by the cloud.
import type { Integration } from '@marn/contract';
import { Plug, RefreshCw } from 'lucide-preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { required } from '../../core/api';
import { getAuthConfig, getIntegrations } from '../../core/endpoints';
import { useTranslate } from '../../core/i18n';
import { useStore } from '../../core/store';
import { errorText } from '../../core/toast';
import { openExternal } from '../../core/bridge';
import { ReadOnlyNotice } from '../../signin';
import { allowBots } from '../actions';
import { IntegrationDetail } from './integration-detail';
import { lastUsedText } from './integration-texts';
import '../workspace.css';
import './integrations.css';

/** How long after a load the window's focus loads again, quietly. */
const FOCUS_RELOAD_MS = 5000;
const DEFAULT_HUB = (import.meta.env.MARN_HUB_URL ?? '').replace(/\/+$/, '');

type List = { state: 'loading' } | { state: 'ready'; integrations: Integration[]; write: boolean } | { state: 'error'; failure: unknown };

export function IntegrationsPage() {
  const { t } = useTranslate();
  const botsUseHub = useStore((s) => s.botsUseHub);
  const [list, setList] = useState<List>({ state: 'loading' });
  const [hub, setHub] = useState(DEFAULT_HUB);
  const [open, setOpen] = useState<Integration | null>(null);
  const lastLoad = useRef(0);

  const load = async (silent = false) => {
    if (!silent) setList({ state: 'loading' });
    lastLoad.current = Date.now();
    try {
      const answer = required(await getIntegrations());
      setList({ state: 'ready', integrations: answer.integrations, write: answer.write });
    } catch (failure) {
      if (!silent) setList({ state: 'error', failure });
    }
  };
  useEffect(() => {
    void load();
    getAuthConfig().then(
      (config) => config?.hubUrl && setHub(config.hubUrl.replace(/\/+$/, '')),
      () => {},
    );
    const onFocus = () => Date.now() - lastLoad.current > FOCUS_RELOAD_MS && void load(true);
    addEventListener('focus', onFocus);
    return () => removeEventListener('focus', onFocus);
  }, []);

  const write = list.state !== 'ready' || list.write;
  const connect = () => void openExternal(`${hub}/integrations`);
  const connectButton = (
    <button type="button" class="button primary" onClick={connect}>
      {t({ de: 'In Ulvarion verbinden', en: 'Connect in Ulvarion' })}
    </button>
  );

  return (
    <div class="page-content ws-page">
      <header class="ws-head">
        <div class="ws-head-text">
          <h1 class="page-title">{t({ de: 'Integrationen', en: 'Integrations' })}</h1>
          <p class="ws-subtitle">
            {t({
              de: 'Die Dienste aus deinem Ulvarion-Konto. Fragst du einen Bot, liest er dort nach; ändern darf er nur, was du im Chat freigibst.',
              en: 'The services in your Ulvarion account. When you ask a bot, it looks things up there; it only changes what you approve in the chat.',
            })}
          </p>
        </div>
        <div class="ws-head-buttons">
          <button
            type="button"
            class="icon-button"
            aria-label={t({ de: 'Aktualisieren', en: 'Refresh' })}
            disabled={list.state === 'loading'}
            onClick={() => void load()}
          >
            <RefreshCw size={18} aria-hidden="true" class={list.state === 'loading' ? 'spinner' : undefined} />
          </button>
          {connectButton}
        </div>
      </header>
      {!botsUseHub && (
        <div class="ws-notice" role="note">
          <p>
            <strong>{t({ de: 'Deine Bots sehen diese Integrationen noch nicht.', en: 'Your bots do not see these integrations yet.' })}</strong>{' '}
            {t({
              de: 'Erlaubst du es, lesen sie hier nach, wenn du sie fragst, und ändern nur, was du freigibst. Was sie lesen, geht wie jede Nachricht über euren Schlüssel an das KI-Modell des Bots.',
              en: "If you allow it, they look things up here when you ask and only change what you approve. What they read goes to the bot's AI model through your key, like every message.",
            })}
          </p>
          <button type="button" class="button" onClick={() => void allowBots(true)}>
            {t({ de: 'Bots erlauben', en: 'Allow bots' })}
          </button>
        </div>
      )}
      {!write && (
        <ReadOnlyNotice
          body={{
            de: 'Zum Testen, Löschen und für die Rechte braucht Marn „Lesen und ändern“. Melde dich neu an und wähle das bei Ulvarion unter Zugriff.',
            en: 'To test, delete and set permissions Marn needs "Read and change". Sign in again and choose it under Access at Ulvarion.',
          }}
        />
      )}
      <section class="ws-section" aria-labelledby="integrations-connected">
        <h2 id="integrations-connected">{t({ de: 'Verbunden', en: 'Connected' })}</h2>
        {list.state === 'loading' && (
          <ul class="ws-rows" aria-busy="true" aria-label={t({ de: 'Integrationen werden geladen', en: 'Loading integrations' })}>
            {[0, 1, 2].map((i) => (
              <li key={i} class="ws-row">
                <span class="ws-placeholder" />
              </li>
            ))}
          </ul>
        )}
        {list.state === 'error' && (
          <div class="ws-empty">
            <h3>{t({ de: 'Die Integrationen sind nicht geladen', en: 'The integrations did not load' })}</h3>
            <p>
              {t(errorText(list.failure, { de: '', en: '' })).trim() || t({ de: 'Ulvarion hat nicht geantwortet.', en: 'Ulvarion did not answer.' })}{' '}
              {t({ de: 'Versuch es gleich noch einmal.', en: 'Try again in a moment.' })}
            </p>
            <button type="button" class="button" onClick={() => void load()}>
              {t({ de: 'Erneut laden', en: 'Load again' })}
            </button>
          </div>
        )}
        {list.state === 'ready' && list.integrations.length === 0 && (
          <div class="ws-empty">
            <h3>{t({ de: 'Noch keine Integration verbunden', en: 'No integration connected yet' })}</h3>
            <p>
              {t({
                de: 'Verbinde Kalender, CRM, Ticketsystem oder Shop in Ulvarion. Danach stehen sie hier, und deine Bots können sie nutzen.',
                en: 'Connect a calendar, CRM, help desk or shop in Ulvarion. Then they show up here and your bots can use them.',
              })}
            </p>
            {connectButton}
          </div>
        )}
        {list.state === 'ready' && list.integrations.length > 0 && (
          <ul class="ws-rows">
            {list.integrations.map((integration) => (
              <li key={integration.id}>
                <button
                  type="button"
                  class={integration.isActive ? 'ws-row integration-row' : 'ws-row integration-row paused'}
                  onClick={() => setOpen(integration)}
                >
                  <span class="ws-icon" aria-hidden="true">
                    <Plug size={18} />
                  </span>
                  <span class="ws-row-text">
                    <strong>
                      {integration.name} {!integration.isActive && <span class="ws-badge">{t({ de: 'pausiert', en: 'paused' })}</span>}
                    </strong>
                    <small>
                      {[integration.typeName !== integration.name ? integration.typeName : null, t(lastUsedText(integration.lastUsedAt))]
                        .filter(Boolean)
                        .join(' · ')}
                    </small>
                  </span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      {open && (
        <IntegrationDetail
          integration={open}
          write={write}
          onClose={() => setOpen(null)}
          onDeleted={() => {
            setOpen(null);
            setList((old) => (old.state === 'ready' ? { ...old, integrations: old.integrations.filter((i) => i.id !== open.id) } : old));
          }}
        />
      )}
    </div>
  );
}
