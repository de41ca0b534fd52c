// The Claude key: the key stored, the form that checks a new one, and its removal.
import { useTranslate } from '../../../core/i18n';
import { isAdmin } from '../../../core/selectors';
import { useStore } from '../../../core/store';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { FieldHint } from '../../../ui/field-hint';
import { CHECKING, FORBIDDEN, REMOVE } from './key-words';
import { useClaudeKey } from './use-claude-key';

export function ClaudeKeySection() {
  const { t } = useTranslate();
  const stored = useStore((s) => s.keys.find((k) => k.provider === 'anthropic'));
  const admin = useStore(isAdmin);
  const { key, setKey, saving, error, removing, setRemoving, save, remove } = useClaudeKey();
  return (
    <div class="ai-block" id="ai">
      <h3>{t({ de: 'Claude-Schlüssel', en: 'Claude key' })}</h3>
      <p class="field-hint">
        {t({
          de: 'Jeder neue Bot denkt mit Claude und rechnet direkt über diesen Schlüssel ab. Er wird geprüft, verschlüsselt gespeichert und nie wieder angezeigt. Telefonie läuft immer über Ulvarion.',
          en: 'Every new bot thinks with Claude and is billed directly through this key. It is checked, stored encrypted and never shown again. Telephony always runs through Ulvarion.',
        })}
      </p>
      {stored && (
        <p class="ai-stored">
          <span>{t({ de: `Hinterlegt, endet auf ${stored.last4}`, en: `Stored, ends in ${stored.last4}` })}</span>
          {admin && (
            <button type="button" class="button small" onClick={() => setRemoving(true)}>
              {t(REMOVE)}
            </button>
          )}
        </p>
      )}
      {admin ? (
        <form class="ai-form" onSubmit={(e) => void save(e)} autoComplete="off">
          <div class="field">
            <label for="claude-key">{t({ de: 'Claude-Schlüssel', en: 'Claude key' })}</label>
            <div class="ai-form-row">
              <input
                id="claude-key"
                type="password"
                autoComplete="off"
                spellcheck={false}
                placeholder={stored ? t({ de: 'Neuer Schlüssel', en: 'New key' }) : 'sk-ant-…'}
                aria-invalid={error ? true : undefined}
                aria-describedby={error ? 'claude-key-error' : undefined}
                value={key}
                onInput={(e) => setKey(e.currentTarget.value)}
              />
              <button type="submit" class="button primary" disabled={!key.trim() || saving}>
                {saving ? t(CHECKING) : stored ? t({ de: 'Ersetzen', en: 'Replace' }) : t({ de: 'Speichern', en: 'Save' })}
              </button>
            </div>
            {error && (
              <FieldHint id="claude-key-error" error>
                {t(error)}
              </FieldHint>
            )}
          </div>
        </form>
      ) : (
        <p class="field-hint">{t(FORBIDDEN)}</p>
      )}
      {removing && (
        <ConfirmDialog
          title={t({ de: 'Claude-Schlüssel entfernen?', en: 'Remove the Claude key?' })}
          text={t({
            de: 'Ohne Schlüssel antworten Bots mit einem Claude-Modell nicht mehr. Du kannst jederzeit einen neuen hinterlegen.',
            en: 'Without a key, bots with a Claude model stop answering. You can add a new one at any time.',
          })}
          confirmLabel={t(REMOVE)}
          onConfirm={() => void remove()}
          onClose={() => setRemoving(false)}
        />
      )}
    </div>
  );
}
