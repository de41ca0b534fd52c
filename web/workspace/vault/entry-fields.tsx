// The entry's own fields: its name (only when new), its value and its note.
import { VAULT_NAME_RULE, VAULT_NOTE_MAX, VAULT_VALUE_MAX } from '@marn/contract/limits';
import { Eye, EyeOff } from 'lucide-preact';
import { useTranslate } from '../../core/i18n';
import { FieldHint } from '../../ui/field-hint';
import type { EntryForm } from './use-entry-form';
import { normalizeName } from './vault-texts';

export function NameField({ form }: { form: EntryForm }) {
  const { t } = useTranslate();
  const { name, setName, tried, nameProblem } = form;
  const nameHint = () => {
    if (tried && nameProblem) return t(nameProblem);
    if (VAULT_NAME_RULE.test(name)) {
      return (
        <>
          {t({ de: 'Im Befehl heißt er', en: 'In a command it is' })} <code>${name}</code>
        </>
      );
    }
    return t({
      de: 'So heißt die Umgebungsvariable im Befehl, etwa GITHUB_TOKEN.',
      en: 'The name of the environment variable in a command, such as GITHUB_TOKEN.',
    });
  };

  return (
    <div class="field">
      <label for="vault-name">Name</label>
      <input
        id="vault-name"
        type="text"
        placeholder="GITHUB_TOKEN"
        spellcheck={false}
        autoCapitalize="characters"
        aria-invalid={tried && nameProblem ? true : undefined}
        aria-describedby="vault-name-hint"
        value={name}
        onInput={(e) => setName(normalizeName(e.currentTarget.value))}
      />
      <FieldHint id="vault-name-hint" error={Boolean(tried && nameProblem)}>
        {nameHint()}
      </FieldHint>
    </div>
  );
}

export function ValueField({ form }: { form: EntryForm }) {
  const { t } = useTranslate();
  const { value, setValue, shown, setShown, tried, isNew, valueProblem } = form;
  return (
    <div class="field">
      <label for="vault-value">{isNew ? t({ de: 'Wert', en: 'Value' }) : t({ de: 'Neuer Wert', en: 'New value' })}</label>
      <div class="vault-value">
        <input
          id="vault-value"
          type={shown ? 'text' : 'password'}
          maxLength={VAULT_VALUE_MAX}
          spellcheck={false}
          autoComplete="new-password"
          class={value ? 'mono' : undefined}
          placeholder={isNew ? t({ de: 'Token einfügen', en: 'Paste the token' }) : t({ de: 'Neuen Wert einfügen', en: 'Paste a new value' })}
          aria-invalid={tried && valueProblem ? true : undefined}
          aria-describedby="vault-value-hint"
          value={value}
          onInput={(e) => setValue(e.currentTarget.value)}
        />
        <button
          type="button"
          class="icon-button"
          aria-label={shown ? t({ de: 'Wert verbergen', en: 'Hide value' }) : t({ de: 'Wert zeigen', en: 'Show value' })}
          onClick={() => setShown(!shown)}
        >
          {shown ? <EyeOff size={18} aria-hidden="true" /> : <Eye size={18} aria-hidden="true" />}
        </button>
      </div>
      <FieldHint id="vault-value-hint" error={Boolean(tried && valueProblem)}>
        {tried && valueProblem
          ? t(valueProblem)
          : isNew
            ? t({
                de: 'Wird verschlüsselt gespeichert. Danach kann ihn niemand mehr anzeigen, auch du nicht.',
                en: 'Stored encrypted. After that nobody can show it again, not even you.',
              })
            : t({
                de: 'Leer lassen, dann bleibt der bisherige Wert. Anzeigen lässt er sich nicht mehr, auch für dich nicht.',
                en: 'Leave empty to keep the current value. It cannot be shown again, not even to you.',
              })}
      </FieldHint>
    </div>
  );
}

export function NoteField({ form }: { form: EntryForm }) {
  const { t } = useTranslate();
  return (
    <div class="field">
      <label for="vault-note">{t({ de: 'Wofür', en: 'What for' })}</label>
      <input
        id="vault-note"
        type="text"
        maxLength={VAULT_NOTE_MAX}
        placeholder={t({ de: 'GitHub, nur Lesen im Repo team/app', en: 'GitHub, read-only in the repo team/app' })}
        aria-describedby="vault-note-hint"
        value={form.note}
        onInput={(e) => form.setNote(e.currentTarget.value)}
      />
      <p id="vault-note-hint" class="field-hint">
        {t({
          de: 'Hilft deinen Bots, den richtigen Eintrag zu wählen. Sie sehen diese Notiz.',
          en: 'Helps your bots pick the right entry. They see this note.',
        })}
      </p>
    </div>
  );
}
