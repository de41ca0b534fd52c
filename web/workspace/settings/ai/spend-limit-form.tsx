// The monthly limit: the amount typed, saving it, and removing it.
import { useTranslate } from '../../../core/i18n';
import { FieldHint } from '../../../ui/field-hint';
import type { SpendState } from './use-spend';

export function SpendLimitForm({ state }: { state: SpendState }) {
  const { t } = useTranslate();
  const { report, limit, setLimit, saving, valid, changed, submit, saveLimit } = state;
  const saved = report?.limitEur ?? null;
  return (
    <form
      class="ai-form"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <div class="field">
        <label for="spend-limit">{t({ de: 'Monatslimit', en: 'Monthly limit' })}</label>
        <div class="ai-form-row">
          <input
            id="spend-limit"
            type="text"
            inputMode="decimal"
            placeholder={t({ de: 'kein Limit', en: 'no limit' })}
            aria-invalid={valid ? undefined : true}
            aria-describedby="spend-limit-hint"
            value={limit}
            onInput={(e) => setLimit(e.currentTarget.value)}
          />
          <span>EUR</span>
          <button type="submit" class="button primary" disabled={!changed || saving}>
            {t({ de: 'Limit speichern', en: 'Save limit' })}
          </button>
          {saved !== null && (
            <button type="button" class="button" disabled={saving} onClick={() => void saveLimit(null)}>
              {t({ de: 'Aufheben', en: 'Remove' })}
            </button>
          )}
        </div>
        <FieldHint id="spend-limit-hint" error={!valid}>
          {valid
            ? t({
                de: 'Bei 80 % bekommen Inhaber und Admins einen Hinweis. Leer lassen für kein Limit.',
                en: 'Owners and admins get a notice at 80 %. Leave empty for no limit.',
              })
            : t({ de: 'Gib einen Betrag zwischen 1 und 100.000 Euro ein.', en: 'Enter an amount between 1 and 100,000 euros.' })}
        </FieldHint>
      </div>
    </form>
  );
}
