// The form that checks and stores a further provider's key, with a server address for a custom one.
import { useTranslate } from '../../../core/i18n';
import { FieldHint } from '../../../ui/field-hint';
import { CHECKING } from './key-words';
import type { ProvidersState } from './use-providers';

export function ProviderForm({ state }: { state: ProvidersState }) {
  const { t } = useTranslate();
  const { open, provider, custom, choose, key, setKey, baseUrl, setBaseUrl, saving, error, save } = state;
  if (!provider) return null;
  return (
    <form class="ai-form" onSubmit={(e) => void save(e)} autoComplete="off">
      <div class="field">
        <label for="provider-choice">{t({ de: 'Anbieter', en: 'Provider' })}</label>
        <select id="provider-choice" value={provider.id} onChange={(e) => choose(e.currentTarget.value)}>
          {open.map((p) => (
            <option key={p.id} value={p.id}>
              {t(p.name)}
            </option>
          ))}
        </select>
      </div>
      {custom && (
        <div class="field">
          <label for="provider-url">{t({ de: 'Adresse des Servers', en: 'Server address' })}</label>
          <input
            id="provider-url"
            type="url"
            placeholder="https://llm.example.org/v1"
            aria-invalid={error?.field === 'url' ? true : undefined}
            value={baseUrl}
            onInput={(e) => setBaseUrl(e.currentTarget.value)}
          />
        </div>
      )}
      <div class="field">
        <label for="provider-key">{t({ de: `Schlüssel für ${provider.name.de}`, en: `Key for ${provider.name.en}` })}</label>
        <div class="ai-form-row">
          <input
            id="provider-key"
            type="password"
            autoComplete="off"
            spellcheck={false}
            placeholder={t(provider.placeholder)}
            aria-invalid={error?.field === 'key' ? true : undefined}
            value={key}
            onInput={(e) => setKey(e.currentTarget.value)}
          />
          <button type="submit" class="button primary" disabled={!key.trim() || (custom && !baseUrl.trim()) || saving}>
            {saving ? t(CHECKING) : t({ de: 'Prüfen und speichern', en: 'Check and save' })}
          </button>
        </div>
        {error && <FieldHint error>{t(error.text)}</FieldHint>}
      </div>
      {custom && (
        <p class="field-hint">
          {t({
            de: 'Jeder Server mit einer OpenAI-kompatiblen Schnittstelle (/chat/completions und /models), zum Beispiel vLLM, LiteLLM oder Ollama hinter https.',
            en: 'Any server with an OpenAI-compatible API (/chat/completions and /models), for example vLLM, LiteLLM or Ollama behind https.',
          })}
        </p>
      )}
    </form>
  );
}
