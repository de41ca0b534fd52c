// A new bot: name, job, face, instructions and model, with a preview of how it will greet.
import { BOT_INSTRUCTIONS_MAX, BOT_NAME_MAX, BOT_ROLE_MAX } from '@marn/contract/limits';
import type { Shape, TextPair } from '@marn/contract';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import { navigate } from '../core/router';
import { personById } from '../core/selectors';
import { getState, useFields } from '../core/store';
import { BotAvatar } from '../ui/avatar/avatar';
import { Choices } from '../ui/choices';
import { Link } from '../ui/link';
import { createBot } from './actions';
import { ModelPicker } from './model-picker';
import { defaultModel } from '../core/models';
import { ColorPicker, ShapePicker } from './pickers';
import { jobOf, nameTaken, onNameInput, ROLE_PRESETS, type RolePreset } from './presets';
import './bots.css';
import { FieldHint } from '../ui/field-hint';

export function NewBotPage() {
  const { t, lang } = useTranslate();
  const s = useFields('bots', 'people', 'me');
  const [preset, setPreset] = useState<RolePreset>(ROLE_PRESETS[0]);
  const [name, setName] = useState('');
  const [shape, setShape] = useState<Shape>(ROLE_PRESETS[0].shape);
  const [color, setColor] = useState(ROLE_PRESETS[0].color);
  const [ownRole, setOwnRole] = useState('');
  const [instructions, setInstructions] = useState(() => ROLE_PRESETS[0].instructions[getState().lang]);
  const [model, setModel] = useState(() => defaultModel(getState().keys, getState().ulvarionAi));
  const [tried, setTried] = useState(false);
  const [busy, setBusy] = useState(false);
  const nameField = useRef<HTMLInputElement>(null);

  useLayoutEffect(() => nameField.current?.focus(), []);

  const trimmed = name.trim();
  const duplicate = nameTaken(s.bots, trimmed);
  const shownName = trimmed || t({ de: 'Dein Bot', en: 'Your bot' });
  const job = jobOf(preset, ownRole, lang);
  const me = personById(s, s.me);

  let nameError: TextPair | null = null;
  if (duplicate) {
    nameError = {
      de: 'Diesen Namen trägt schon ein Bot. Mit @Name muss klar sein, wer gemeint ist.',
      en: 'A bot already has this name. With @name it must be clear who is meant.',
    };
  } else if (tried && !trimmed) {
    nameError = { de: 'Gib dem Bot einen Namen.', en: 'Give the bot a name.' };
  }

  const choosePreset = (id: string) => {
    const chosen = ROLE_PRESETS.find((p) => p.id === id) ?? ROLE_PRESETS[0];
    setPreset(chosen);
    setShape(chosen.shape);
    setColor(chosen.color);
    setInstructions(chosen.instructions[lang]);
  };

  const create = async (event: Event) => {
    event.preventDefault();
    setTried(true);
    if (!trimmed || duplicate) {
      // The field with the error takes the focus, so the person lands where it is shown.
      nameField.current?.focus();
      return;
    }
    if (busy) return;
    setBusy(true);
    const chatId = await createBot({ name: trimmed, shape, color, role: job, instructions, model });
    setBusy(false);
    if (chatId) navigate(`/chat/${encodeURIComponent(chatId)}`);
  };

  return (
    <div class="page-content new-bot-page">
      <h1 class="page-title">{t({ de: 'Neuer Bot', en: 'New bot' })}</h1>
      <p class="bots-subtitle">
        {t({
          de: 'Gib ihm ein Gesicht und eine Aufgabe. Rechner, Nummer und Routinen bekommt er danach im Profil.',
          en: 'Give it a face and a job. It gets a computer, a number and routines afterwards in its profile.',
        })}
      </p>
      <div class="new-bot-layout">
        <form class="new-bot-form" onSubmit={create} noValidate>
          <div class="field">
            <label for="new-bot-name">Name</label>
            <input
              id="new-bot-name"
              ref={nameField}
              value={name}
              maxLength={BOT_NAME_MAX}
              placeholder="Nova"
              autocomplete="off"
              aria-invalid={nameError !== null}
              aria-describedby="new-bot-name-hint"
              onInput={(e) => onNameInput(e, setName)}
            />
            <FieldHint id="new-bot-name-hint" error={Boolean(nameError)}>
              {t(nameError ?? { de: 'Kurz und eindeutig, du sprichst ihn mit @Name an.', en: 'Short and distinct, you address it with @name.' })}
            </FieldHint>
          </div>
          <div class="field">
            <span class="field-label" aria-hidden="true">
              {t({ de: 'Aufgabe', en: 'Job' })}
            </span>
            <div class="bots-pills">
              <Choices
                label={t({ de: 'Aufgabe', en: 'Job' })}
                choices={ROLE_PRESETS.map((p) => ({ value: p.id, label: t(p.label) }))}
                value={preset.id}
                onChange={choosePreset}
              />
            </div>
            {preset.id === 'own' && (
              <input
                value={ownRole}
                maxLength={BOT_ROLE_MAX}
                aria-label={t({ de: 'Eigene Rolle', en: 'Own role' })}
                placeholder={t({ de: 'zum Beispiel Buchhaltung', en: 'for example Bookkeeping' })}
                onInput={(e) => setOwnRole(e.currentTarget.value)}
              />
            )}
          </div>
          <div class="field">
            <span class="field-label" aria-hidden="true">
              {t({ de: 'Gestalt', en: 'Shape' })}
            </span>
            <ShapePicker shape={shape} color={color} onChange={setShape} />
          </div>
          <div class="field">
            <span class="field-label" aria-hidden="true">
              {t({ de: 'Farbe', en: 'Colour' })}
            </span>
            <ColorPicker color={color} onChange={setColor} />
          </div>
          <div class="field">
            <label for="new-bot-instructions">{t({ de: 'Anweisungen', en: 'Instructions' })}</label>
            <textarea
              id="new-bot-instructions"
              rows={5}
              value={instructions}
              maxLength={BOT_INSTRUCTIONS_MAX}
              aria-describedby="new-bot-instructions-hint"
              onInput={(e) => setInstructions(e.currentTarget.value)}
            />
            <p id="new-bot-instructions-hint" class="field-hint">
              {t({
                de: 'So, wie du es einem neuen Kollegen sagen würdest. Der Bot liest das vor jeder Aufgabe.',
                en: 'The way you would tell a new colleague. The bot reads this before every task.',
              })}
            </p>
          </div>
          <ModelPicker botName={trimmed || t({ de: 'dein Bot', en: 'your bot' })} creatorId={s.me} value={model} onChange={setModel} locked={false} />
          <div class="form-buttons">
            <button type="submit" class="button primary" disabled={busy}>
              {busy ? t({ de: `${shownName} wird erstellt …`, en: `Creating ${shownName} …` }) : t({ de: `${shownName} erstellen`, en: `Create ${shownName}` })}
            </button>
            <Link href="/bots" class="button">
              {t({ de: 'Abbrechen', en: 'Cancel' })}
            </Link>
          </div>
        </form>
        <aside class="new-bot-preview" aria-label={t({ de: 'Vorschau', en: 'Preview' })}>
          <div
            class="preview-panel"
            style={{ backgroundImage: `radial-gradient(circle at 50% 35%, color-mix(in srgb, ${color} 16%, transparent), transparent 70%)` }}
          >
            <BotAvatar bot={{ shape, color, name: shownName, status: 'working' }} size={120} rings spread={1.5} />
            <strong class="preview-name">{shownName}</strong>
            {job && <span class="preview-job">{job}</span>}
            <span class="preview-caption">{t({ de: 'Im Chat', en: 'In the chat' })}</span>
            <p class="preview-greeting">
              {t({
                de: `Hallo ${firstName(me?.name ?? '')}, ich bin ${shownName}. Was soll ich als Erstes übernehmen?`,
                en: `Hi ${firstName(me?.name ?? '')}, I'm ${shownName}. What should I take on first?`,
              })}
            </p>
          </div>
        </aside>
      </div>
    </div>
  );
}
