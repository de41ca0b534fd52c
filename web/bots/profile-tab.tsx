// A bot's profile as a form: name, job, instructions, model, shape and colour, saved together.
import { BOT_INSTRUCTIONS_MAX, BOT_NAME_MAX, BOT_ROLE_MAX } from '@marn/contract/limits';
import type { Shape } from '@marn/contract';
import { useState } from 'preact/hooks';
import { useTranslate } from '../core/i18n';
import { isAdmin } from '../core/selectors';
import { useFields } from '../core/store';
import { showToast } from '../core/toast';
import type { Bot } from '../core/types';
import { type BotChanges, updateBot } from './actions';
import { ModelPicker } from './model-picker';
import { ColorPicker, ShapePicker } from './pickers';
import { nameTaken, onNameInput } from './presets';
import { FieldHint } from '../ui/field-hint';

interface ProfileFields {
  name: string;
  role: string;
  instructions: string;
  shape: Shape;
  color: string;
  model: string;
}

const fieldsOf = (bot: Bot): ProfileFields => ({
  name: bot.name,
  role: bot.role.de,
  instructions: bot.instructions.de,
  shape: bot.shape,
  color: bot.color,
  model: bot.model.name,
});

/** Whether the form differs from the bot: texts compared trimmed. */
export function profileChanged(form: ProfileFields, bot: ProfileFields): boolean {
  return (
    form.name.trim() !== bot.name ||
    form.role.trim() !== bot.role ||
    form.instructions.trim() !== bot.instructions ||
    form.shape !== bot.shape ||
    form.color !== bot.color ||
    form.model !== bot.model
  );
}

/** Unsaved edits by bot id: they outlive a switch to another tab until saved or discarded. */
const drafts = new Map<string, ProfileFields>();

export function ProfileTab({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  const s = useFields('bots', 'me', 'workspace');
  // The form starts from the draft or the bot and is not reset by later changes of the bot.
  const [form, setFormState] = useState(() => drafts.get(bot.id) ?? fieldsOf(bot));
  const [busy, setBusy] = useState(false);
  const saved = fieldsOf(bot);
  const setForm = (next: ProfileFields) => {
    if (profileChanged(next, fieldsOf(bot))) drafts.set(bot.id, next);
    else drafts.delete(bot.id);
    setFormState(next);
  };
  const set = (fields: Partial<ProfileFields>) => setForm({ ...form, ...fields });
  const name = form.name.trim();
  const duplicate = nameTaken(s.bots, name, bot.id);
  const changed = profileChanged(form, saved);
  const locked = !(bot.createdBy === s.me || isAdmin(s));

  const save = async (event: Event) => {
    event.preventDefault();
    if (!changed || busy || !name || duplicate) return;
    const changes: BotChanges = {
      name,
      role: form.role.trim(),
      instructions: form.instructions.trim(),
      shape: form.shape,
      color: form.color,
      ...(form.model !== saved.model && { model: form.model }),
    };
    setBusy(true);
    const ok = await updateBot(bot.id, changes);
    setBusy(false);
    if (!ok) return;
    drafts.delete(bot.id);
    showToast({ de: 'Gespeichert.', en: 'Saved.' });
  };

  return (
    <form class="bot-form" onSubmit={save} noValidate>
      <div class="field">
        <label for="profile-name">Name</label>
        <input
          id="profile-name"
          value={form.name}
          maxLength={BOT_NAME_MAX}
          autocomplete="off"
          aria-invalid={duplicate || !name}
          aria-describedby="profile-name-hint"
          onInput={(e) => onNameInput(e, (value) => set({ name: value }))}
        />
        <FieldHint id="profile-name-hint" error={duplicate}>
          {t(
            duplicate
              ? { de: 'Diesen Namen trägt schon ein Bot.', en: 'A bot already has this name.' }
              : { de: 'Du sprichst ihn mit @Name an.', en: 'You address it with @name.' },
          )}
        </FieldHint>
      </div>
      <div class="field">
        <label for="profile-role">{t({ de: 'Aufgabe', en: 'Job' })}</label>
        <input
          id="profile-role"
          value={form.role}
          maxLength={BOT_ROLE_MAX}
          placeholder={t({ de: 'zum Beispiel Recherche', en: 'for example Research' })}
          onInput={(e) => set({ role: e.currentTarget.value })}
        />
      </div>
      <div class="field">
        <label for="profile-instructions">{t({ de: 'Anweisungen', en: 'Instructions' })}</label>
        <textarea
          id="profile-instructions"
          rows={6}
          value={form.instructions}
          maxLength={BOT_INSTRUCTIONS_MAX}
          aria-describedby="profile-instructions-hint"
          onInput={(e) => set({ instructions: e.currentTarget.value })}
        />
        <p id="profile-instructions-hint" class="field-hint">
          {t({
            de: `${bot.name} liest das vor jeder Aufgabe. Schreib so, wie du es einem neuen Kollegen sagen würdest.`,
            en: `${bot.name} reads this before every task. Write it the way you would tell a new colleague.`,
          })}
        </p>
      </div>
      <ModelPicker botName={bot.name} creatorId={bot.createdBy} value={form.model} onChange={(model) => set({ model })} locked={locked} />
      <div class="field">
        <span class="field-label" aria-hidden="true">
          {t({ de: 'Gestalt', en: 'Shape' })}
        </span>
        <ShapePicker shape={form.shape} color={form.color} onChange={(shape) => set({ shape })} />
      </div>
      <div class="field">
        <span class="field-label" aria-hidden="true">
          {t({ de: 'Farbe', en: 'Colour' })}
        </span>
        <ColorPicker color={form.color} onChange={(color) => set({ color })} />
      </div>
      <div class="form-buttons">
        <button type="submit" class="button primary" disabled={!changed || busy || !name || duplicate}>
          {t({ de: 'Speichern', en: 'Save' })}
        </button>
        <button type="button" class="button" disabled={!changed || busy} onClick={() => setForm(saved)}>
          {t({ de: 'Verwerfen', en: 'Discard' })}
        </button>
      </div>
    </form>
  );
}
