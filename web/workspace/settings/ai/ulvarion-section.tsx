// The maker's AI credit: what is left, why buying failed, the block size and the recent purchases.
import { BLOCK_SIZES } from '@marn/contract/limits';
import { useState } from 'preact/hooks';
import { firstName, money } from '../../../core/format';
import { useTranslate } from '../../../core/i18n';
import { useStore } from '../../../core/store';
import { showToast } from '../../../core/toast';
import { openBilling } from '../../../signin';
import { Choices } from '../../../ui/choices';
import { updateWorkspace } from '../../actions';
import { creditFailureText, wholeEuros } from '../ai-texts';

export function UlvarionSection() {
  const { t, lang } = useTranslate();
  const ai = useStore((s) => s.ulvarionAi);
  const workspace = useStore((s) => s.workspace);
  const owner = useStore((s) => s.people.find((p) => p.id === s.workspace?.ownerId));
  const [busy, setBusy] = useState(false);
  if (!ai?.available) return null;
  const credit = ai.credit;
  const mine = workspace?.role === 'owner';
  const source = mine
    ? { de: 'deinem Ulvarion-Guthaben', en: 'your Ulvarion balance' }
    : { de: `dem Ulvarion-Guthaben von ${firstName(owner?.name ?? '')}`, en: `${firstName(owner?.name ?? '')}'s Ulvarion balance` };
  const chooseBlock = async (value: string) => {
    const eur = BLOCK_SIZES.find((size) => String(size) === value);
    if (busy || eur === undefined || eur === credit?.blockEur) return;
    setBusy(true);
    if (await updateWorkspace({ aiBlockEur: eur })) {
      showToast({ de: `Marn kauft ab jetzt Blöcke von ${money(eur, 'de')}.`, en: `Marn buys blocks of ${money(eur, 'en')} from now on.` });
    }
    setBusy(false);
  };
  return (
    <div class="ai-block" id="ulvarion-ai">
      <h3>{t({ de: 'KI über Ulvarion', en: 'AI via Ulvarion' })}</h3>
      <p class="field-hint">
        {t({
          de: `Eure Bots denken auch ohne eigenen Schlüssel: mit Claude und vielen weiteren Modellen über Ulvarion, bezahlt aus ${source.de}. Ihr zahlt nur, was die Bots lesen und schreiben. Den Preis jedes Modells seht ihr, bevor ihr es im Steckbrief eines Bots wählt. Marn kauft dafür KI-Guthaben in Blöcken, jeden Kauf seht ihr in Ulvarion beim Guthaben.`,
          en: `Your bots think without a key of your own too: with Claude and many other models via Ulvarion, paid from ${source.en}. You pay only for what the bots read and write. You see each model's price before you pick it in a bot's profile. Marn buys AI credit for it in blocks, and every purchase shows in Ulvarion with the balance.`,
        })}
      </p>
      {credit && (
        <>
          <p class="ai-amount">
            <strong>{money(credit.eur, lang)}</strong> {t({ de: 'KI-Guthaben übrig', en: 'AI credit left' })}
          </p>
          {credit.failed && (
            <p class="ai-status" role="status">
              {t(creditFailureText(credit.failed))}{' '}
              {credit.eur >= 0.01
                ? t({
                    de: `Bis dahin nutzen die Bots die restlichen ${money(credit.eur, 'de')}.`,
                    en: `Until then the bots use the remaining ${money(credit.eur, 'en')}.`,
                  })
                : t({ de: 'Bis dahin antworten Bots mit Modellen über Ulvarion nicht.', en: 'Until then bots on models via Ulvarion do not answer.' })}
              {mine && (credit.failed === 'no_balance' || credit.failed === 'billing_profile') && (
                <>
                  {' '}
                  <button type="button" class="button small" onClick={() => void openBilling()}>
                    {t({ de: 'Ulvarion öffnen', en: 'Open Ulvarion' })}
                  </button>
                </>
              )}
            </p>
          )}
          <div class="ws-setting">
            <div class="ws-setting-text">
              <span>{t({ de: 'Blockgröße', en: 'Block size' })}</span>
              <small class="field-hint">
                {t({
                  de: 'So viel kauft Marn auf einmal, wenn das Guthaben fast aufgebraucht ist.',
                  en: 'This much Marn buys at once when the credit is almost used up.',
                })}
              </small>
            </div>
            <Choices
              label={t({ de: 'Blockgröße', en: 'Block size' })}
              value={String(credit.blockEur)}
              onChange={(value) => void chooseBlock(value)}
              choices={BLOCK_SIZES.map((size) => ({ value: String(size), label: wholeEuros(size, lang) }))}
            />
          </div>
          {credit.purchases.length > 0 && (
            <>
              <h4>{t({ de: 'Letzte Käufe', en: 'Recent purchases' })}</h4>
              <ul class="ai-table">
                {credit.purchases.slice(0, 8).map((p) => (
                  <li key={p.at}>
                    <span>{new Intl.DateTimeFormat(lang === 'de' ? 'de-DE' : 'en-GB', { day: 'numeric', month: 'short' }).format(new Date(p.at))}</span>
                    <span>{money(p.eur, lang)}</span>
                  </li>
                ))}
              </ul>
            </>
          )}
        </>
      )}
    </div>
  );
}
