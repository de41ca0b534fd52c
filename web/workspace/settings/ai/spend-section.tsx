// The month's AI spend for owners and admins: the total against the limit, by bot and by model.
import { money } from '../../../core/format';
import { useTranslate } from '../../../core/i18n';
import { meter, monthName } from '../ai-texts';
import { CheckModel } from './check-model';
import { SpendLimitForm } from './spend-limit-form';
import { SpendRows, spendModelLabel } from './spend-rows';
import { useSpend } from './use-spend';

export function SpendSection() {
  const { t, lang } = useTranslate();
  const state = useSpend();
  const { report } = state;
  if (!report) return null;
  const bar = report.limitEur ? meter(report.eur, report.limitEur) : null;
  return (
    <div class="ai-block" id="ai-spend">
      <h3>{t({ de: `KI-Kosten im ${monthName(report.month, 'de')}`, en: `AI spend in ${monthName(report.month, 'en')}` })}</h3>
      <p class="field-hint">
        {t({
          de: 'Was eure Bots ausgegeben haben: über eigene Schlüssel zu den Listenpreisen, in Euro umgerechnet, und über Ulvarion zum Preis beim Modell. Am Limit hören alle Bots auf zu antworten, bis zum nächsten Monat oder bis ihr es anhebt.',
          en: 'What your bots spent: through your own keys at list prices, converted to euros, and via Ulvarion at the price shown with the model. At the limit all bots stop answering until next month or until you raise it.',
        })}
      </p>
      <p class="ai-amount">
        <strong>{money(report.eur, lang)}</strong>{' '}
        {report.limitEur === null
          ? t({ de: 'ohne Limit', en: 'no limit' })
          : t({ de: `von ${money(report.limitEur, 'de')} Limit`, en: `of a ${money(report.limitEur, 'en')} limit` })}
      </p>
      {bar && report.limitEur !== null && (
        <div
          class={`ai-meter ${bar.tone}`}
          role="meter"
          aria-label={t({ de: 'Verbrauch des Limits', en: 'Use of the limit' })}
          aria-valuemin={0}
          aria-valuemax={report.limitEur}
          aria-valuenow={Math.min(report.eur, report.limitEur)}
        >
          <span style={{ width: `${bar.percent}%` }} />
        </div>
      )}
      {report.ulvarion && (
        <p class="field-hint">
          {report.ulvarion.defaultLimitEur === null
            ? t({ de: `Davon KI über Ulvarion: ${money(report.ulvarion.eur, 'de')}.`, en: `Of that AI via Ulvarion: ${money(report.ulvarion.eur, 'en')}.` })
            : t({
                de: `Davon KI über Ulvarion: ${money(report.ulvarion.eur, 'de')} von ${money(report.ulvarion.defaultLimitEur, 'de')} im Monat, solange ihr kein eigenes Limit setzt. Ein eigenes Limit gilt für alles.`,
                en: `Of that AI via Ulvarion: ${money(report.ulvarion.eur, 'en')} of ${money(report.ulvarion.defaultLimitEur, 'en')} a month while you set no limit of your own. A limit of your own covers everything.`,
              })}
        </p>
      )}
      {report.unpricedTokens > 0 && (
        <p class="field-hint">
          {t({
            de: `Dazu ${new Intl.NumberFormat('de-DE').format(report.unpricedTokens)} Tokens bei anderen Anbietern, deren Preise Marn nicht kennt.`,
            en: `Plus ${new Intl.NumberFormat('en-GB').format(report.unpricedTokens)} tokens with other providers whose prices Marn does not know.`,
          })}
        </p>
      )}
      {report.bots.length > 0 && (
        <div class="ai-tables">
          <SpendRows
            title={{ de: 'Nach Bot', en: 'By bot' }}
            rows={report.bots.map((b) => ({ key: b.botId, label: b.name ?? t({ de: 'Gelöschter Bot', en: 'Deleted bot' }), eur: b.eur, tokens: b.tokens }))}
          />
          <SpendRows
            title={{ de: 'Nach Modell', en: 'By model' }}
            rows={report.models.map((m) => ({ key: `${m.provider}/${m.model}`, label: spendModelLabel(m, lang), eur: m.eur, tokens: m.tokens }))}
          />
        </div>
      )}
      <SpendLimitForm state={state} />
      <CheckModel />
    </div>
  );
}
