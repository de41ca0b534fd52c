// The further providers: the keys stored, the form for a new one, and a key's removal.
import type { TextPair } from '@marn/contract';
import { useTranslate } from '../../../core/i18n';
import { parseModelId, providerName } from '../../../core/models';
import { isAdmin } from '../../../core/selectors';
import { useStore } from '../../../core/store';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { FORBIDDEN, REMOVE } from './key-words';
import { ProviderForm } from './provider-form';
import { useProviders } from './use-providers';

const removalText = (users: number): TextPair =>
  users === 0
    ? { de: 'Kein Bot nutzt gerade ein Modell dieses Anbieters.', en: 'No bot uses a model of this provider right now.' }
    : users === 1
      ? {
          de: 'Ein Bot denkt mit einem Modell dieses Anbieters und antwortet dann nicht mehr, bis ein neuer Schlüssel da ist oder er im Steckbrief ein anderes Modell bekommt.',
          en: 'One bot thinks with a model of this provider and will stop answering until there is a new key or it gets another model in the profile.',
        }
      : {
          de: `${users} Bots denken mit einem Modell dieses Anbieters und antworten dann nicht mehr, bis ein neuer Schlüssel da ist oder sie im Steckbrief ein anderes Modell bekommen.`,
          en: `${users} bots think with a model of this provider and will stop answering until there is a new key or they get another model in the profile.`,
        };

export function ProvidersSection() {
  const { t, lang } = useTranslate();
  const keys = useStore((s) => s.keys);
  const bots = useStore((s) => s.bots);
  const admin = useStore(isAdmin);
  const state = useProviders();
  const { removing, setRemoving, remove } = state;
  const stored = keys.filter((k) => k.provider !== 'anthropic');
  const count = new Intl.NumberFormat(lang === 'de' ? 'de-DE' : 'en-GB');
  const usersOf = (id: string) => bots.filter((b) => parseModelId(b.model.name).provider === id).length;

  return (
    <div class="ai-block" id="ai-providers">
      <h3>{t({ de: 'Weitere Anbieter', en: 'Other providers' })}</h3>
      <p class="field-hint">
        {t({
          de: 'Bots können auch mit Modellen von OpenAI, Gemini, Mistral und anderen denken, jeweils über euren eigenen Schlüssel. Marn prüft ihn, lädt die Modelle und speichert ihn verschlüsselt. Was diese Anbieter kosten, steht in deren Abrechnung. Mit einem OpenAI- oder Groq-Schlüssel diktiert ihr auch in der Desktop-App.',
          en: 'Bots can also think with models from OpenAI, Gemini, Mistral and others, each through your own key. Marn checks it, loads the models and stores it encrypted. What these providers cost is in their own billing. With an OpenAI or Groq key you can also dictate in the desktop app.',
        })}
      </p>
      {stored.length > 0 && (
        <ul class="ws-rows">
          {stored.map((k) => (
            <li key={k.provider} class="ws-row">
              <span class="ws-row-text">
                <strong>{providerName(k.provider, lang)}</strong>
                <small>
                  {t({
                    de: `endet auf ${k.last4} · ${count.format(k.models.length)} Modelle`,
                    en: `ends in ${k.last4} · ${count.format(k.models.length)} models`,
                  })}
                  {k.baseUrl ? ` · ${k.baseUrl}` : ''}
                </small>
              </span>
              {admin && (
                <button type="button" class="button small" onClick={() => setRemoving(k.provider)}>
                  {t(REMOVE)}
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      {!admin && <p class="field-hint">{t(FORBIDDEN)}</p>}
      {admin && <ProviderForm state={state} />}
      {removing && (
        <ConfirmDialog
          title={t({ de: `Schlüssel für ${providerName(removing, 'de')} entfernen?`, en: `Remove the key for ${providerName(removing, 'en')}?` })}
          text={t(removalText(usersOf(removing)))}
          confirmLabel={t(REMOVE)}
          onConfirm={() => void remove(removing)}
          onClose={() => setRemoving(null)}
        />
      )}
    </div>
  );
}
