// The model always-on bots check with, grouped by where it comes from.
import { useState } from 'preact/hooks';
import { useTranslate } from '../../../core/i18n';
import { CATALOGUE, modelLabel, providerName } from '../../../core/models';
import { useStore } from '../../../core/store';
import { showToast } from '../../../core/toast';
import { updateWorkspace } from '../../actions';

export function CheckModel() {
  const { t, lang } = useTranslate();
  const keys = useStore((s) => s.keys);
  const ai = useStore((s) => s.ulvarionAi);
  const current = useStore((s) => s.workspace?.wakeModel ?? '');
  const [saving, setSaving] = useState(false);
  const groups: { caption: string; options: { id: string; label: string }[] }[] = [];
  if (keys.some((k) => k.provider === 'anthropic'))
    groups.push({ caption: providerName('anthropic', lang), options: CATALOGUE.map((m) => ({ id: m.id, label: modelLabel(m.id, lang) })) });
  if (ai?.claude.length) {
    const via = lang === 'de' ? ' über Ulvarion' : ' via Ulvarion';
    groups.push({
      caption: providerName('ulvarion', lang),
      options: ai.claude.map((offer) => ({ id: offer.id, label: modelLabel(offer.id, lang).replace(via, '') })),
    });
  }
  for (const key of keys.filter((k) => k.provider !== 'anthropic' && k.models.length)) {
    groups.push({ caption: providerName(key.provider, lang), options: key.models.map((m) => ({ id: `${key.provider}/${m}`, label: m })) });
  }
  if (groups.length === 0) return null;
  const choose = async (id: string) => {
    setSaving(true);
    if (await updateWorkspace({ wakeModel: id || null })) showToast({ de: 'Prüfmodell gespeichert.', en: 'Check model saved.' });
    setSaving(false);
  };
  return (
    <div class="field">
      <label for="wake-model">{t({ de: 'Modell für den Dauerbetrieb', en: 'Model for always-on checks' })}</label>
      <select id="wake-model" aria-describedby="wake-model-hint" value={current} disabled={saving} onChange={(e) => void choose(e.currentTarget.value)}>
        <option value="">{t({ de: 'Automatisch: Claude Haiku, sonst das Modell des Bots', en: "Automatic: Claude Haiku, else the bot's own model" })}</option>
        {groups.map((group) => (
          <optgroup key={group.caption} label={group.caption}>
            {group.options.map((o) => (
              <option key={o.id} value={o.id}>
                {o.label}
              </option>
            ))}
          </optgroup>
        ))}
      </select>
      <p class="field-hint" id="wake-model-hint">
        {t({
          de: 'Damit prüfen Bots im Dauerbetrieb, ob etwas fällig ist. Ein kleines, günstiges Modell reicht. Erst wenn etwas ansteht, arbeitet der Bot mit seinem eigenen Modell.',
          en: 'Bots in always-on mode use it to check whether something is due. A small, cheap model is enough. Only when something is due does the bot work with its own model.',
        })}
      </p>
    </div>
  );
}
