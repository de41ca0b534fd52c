// Adding an entry to the vault or changing one: its name, value, note, bots and whether to ask.
import type { VaultEntry } from '@marn/contract';
import { useTranslate } from '../../core/i18n';
import { Sheet } from '../../ui/sheet';
import { AskSetting, BotAccess } from './entry-access';
import { NameField, NoteField, ValueField } from './entry-fields';
import { useEntryForm } from './use-entry-form';

export function EntryDialog({ entry, onClose }: { entry?: VaultEntry; onClose: () => void }) {
  const { t } = useTranslate();
  const form = useEntryForm(entry, onClose);
  const { saving, save } = form;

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
        {form.isNew && <NameField form={form} />}
        <ValueField form={form} />
        <NoteField form={form} />
        <BotAccess form={form} />
        <AskSetting entry={entry} form={form} />
      </form>
    </Sheet>
  );
}
