// Adding an entry to the vault or changing one: its name, value, note, bots and whether to ask.
import { VAULT_NAME_RULE, VAULT_NOTE_MAX, VAULT_VALUE_MAX } from '@marn/contract/limits';
import type { VaultEntry } from '@marn/contract';
import { Eye, EyeOff } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { firstName } from '../../core/format';
import { useTranslate } from '../../core/i18n';
import { useStore } from '../../core/store';
import { BotAvatar } from '../../ui/avatar/avatar';
import { Sheet } from '../../ui/sheet';
import { Switch } from '../../ui/switch';
import { createEntry, updateEntry } from './vault-actions';
import { nameError, normalizeName, valueError } from './vault-texts';
import { FieldHint } from '../../ui/field-hint';

export function EntryDialog({ entry, onClose }: { entry?: VaultEntry; onClose: () => void }) {
  const { t } = useTranslate();
  const bots = useStore((s) => s.bots);
  const computers = useStore((s) => s.computers);
  const me = useStore((s) => s.me);
  const owner = useStore((s) => s.people.find((p) => p.id === entry?.createdBy));
  const [name, setName] = useState(entry?.name ?? '');
  const [value, setValue] = useState('');
  const [shown, setShown] = useState(false);
  const [note, setNote] = useState(entry?.note ?? '');
  const [ask, setAsk] = useState(entry?.ask ?? true);
  const [botIds, setBotIds] = useState<string[]>(() => entry?.botIds ?? (bots.length === 1 ? [bots[0].id] : []));
  const [tried, setTried] = useState(false);
  const [taken, setTaken] = useState('');
  const [saving, setSaving] = useState(false);
  const isNew = !entry;
  const nameProblem = isNew ? nameError(name, taken) : undefined;
  const valueProblem = valueError(value, isNew);
  const shownName = name || t({ de: 'den Eintrag', en: 'the entry' });
  const othersEntry = entry && entry.createdBy !== me;
  const ownerName = owner ? firstName(owner.name) : t({ de: 'die Person, die ihn angelegt hat', en: 'the person who added it' });

  const save = async (event?: Event) => {
    event?.preventDefault();
    setTried(true);
    if (nameProblem || valueProblem) return;
    setSaving(true);
    if (entry) {
      if (await updateEntry(entry.id, { note: note.trim(), ask, botIds, ...(value && { value }) })) onClose();
    } else {
      const answer = await createEntry({ name, value, note: note.trim(), ask, botIds });
      if (answer === true) onClose();
      if (answer === 'name_taken') setTaken(name);
    }
    setSaving(false);
  };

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
    <Sheet
      title={entry ? t({ de: `${entry.name} bearbeiten`, en: `Edit ${entry.name}` }) : t({ de: 'Neuer Eintrag', en: 'New entry' })}
      onClose={onClose}
      width={500}
      footer={
        <>
          <button type="button" class="button" onClick={onClose}>
            {t({ de: 'Abbrechen', en: 'Cancel' })}
          </button>
          <button type="submit" form="vault-form" class="button primary" disabled={saving}>
            {entry ? t({ de: 'Speichern', en: 'Save' }) : t({ de: 'In den Tresor legen', en: 'Put in the vault' })}
          </button>
        </>
      }
    >
      <form id="vault-form" autoComplete="off" noValidate onSubmit={(e) => void save(e)}>
        {isNew && (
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
        )}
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
        <div class="field">
          <label for="vault-note">{t({ de: 'Wofür', en: 'What for' })}</label>
          <input
            id="vault-note"
            type="text"
            maxLength={VAULT_NOTE_MAX}
            placeholder={t({ de: 'GitHub, nur Lesen im Repo team/app', en: 'GitHub, read-only in the repo team/app' })}
            aria-describedby="vault-note-hint"
            value={note}
            onInput={(e) => setNote(e.currentTarget.value)}
          />
          <p id="vault-note-hint" class="field-hint">
            {t({
              de: 'Hilft deinen Bots, den richtigen Eintrag zu wählen. Sie sehen diese Notiz.',
              en: 'Helps your bots pick the right entry. They see this note.',
            })}
          </p>
        </div>
        <fieldset class="field ws-fieldset">
          <legend>{t({ de: 'Wer ihn nutzen darf', en: 'Who may use it' })}</legend>
          {bots.length === 0 && <p class="field-hint">{t({ de: 'Noch keine Bots im Team.', en: 'No bots in the team yet.' })}</p>}
          <ul class="ws-rows">
            {bots.map((bot) => {
              const computer = computers.find((c) => c.id === bot.computerId);
              return (
                <li key={bot.id} class="ws-row">
                  <BotAvatar bot={bot} size={28} />
                  <span class="ws-row-text">
                    <strong>{bot.name}</strong>
                    {computer ? (
                      <small>{t({ de: `Rechner: ${computer.name}`, en: `Computer: ${computer.name}` })}</small>
                    ) : (
                      <small class="vault-warn">{t({ de: 'Hat noch keinen Rechner', en: 'Has no computer yet' })}</small>
                    )}
                  </span>
                  <Switch
                    label={t({ de: `${bot.name} darf ${shownName} nutzen`, en: `${bot.name} may use ${shownName}` })}
                    checked={botIds.includes(bot.id)}
                    onChange={(on) => setBotIds((ids) => (on ? [...ids, bot.id] : ids.filter((id) => id !== bot.id)))}
                  />
                </li>
              );
            })}
          </ul>
        </fieldset>
        <div class="ws-setting">
          <div class="ws-setting-text">
            <span id="vault-ask">{t({ de: 'Vor jeder Nutzung fragen', en: 'Ask before every use' })}</span>
            <small class="field-hint" id="vault-ask-hint">
              {!ask
                ? t({
                    de: 'Ohne Rückfrage kann ein Bot den Eintrag jederzeit nutzen, auch in Routinen. Schalte das nur für Zugänge ab, die wenig dürfen.',
                    en: 'Without asking, a bot can use the entry at any time, routines included. Only turn this off for access that can do little.',
                  })
                : othersEntry
                  ? t({
                      de: `Bevor ein Bot einen Befehl damit ausführt, gibt ${ownerName} ihn im Chat frei. Der Eintrag gehört ${ownerName}.`,
                      en: `Before a bot runs a command with it, ${ownerName} approves it in the chat. The entry belongs to ${ownerName}.`,
                    })
                  : t({
                      de: 'Bevor ein Bot einen Befehl damit ausführt, gibst du ihn im Chat frei, nur du. Dafür musst du den Chat sehen: in einer Gruppe oder in deinem eigenen Chat mit dem Bot.',
                      en: 'Before a bot runs a command with it, you approve it in the chat, only you. You need to see the chat for that: a group, or your own chat with the bot.',
                    })}
            </small>
          </div>
          <Switch label={t({ de: 'Vor jeder Nutzung fragen', en: 'Ask before every use' })} describedBy="vault-ask-hint" checked={ask} onChange={setAsk} />
        </div>
      </form>
    </Sheet>
  );
}
