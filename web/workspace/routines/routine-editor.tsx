// Creating or editing a routine: who does it, where the result goes, what and when.
import { ROUTINE_HOURLY_MINUTES, ROUTINE_PROMPT_MAX, ROUTINE_TITLE_MAX } from '@marn/contract/limits';
import type { Routine } from '@marn/contract';
import { useState } from 'preact/hooks';
import { useTranslate } from '../../core/i18n';
import { directChatOf } from '../../core/selectors';
import { getState, useStore } from '../../core/store';
import { Choices } from '../../ui/choices';
import { Sheet } from '../../ui/sheet';
import { createRoutine, updateRoutine } from './routine-actions';
import { DAY_NAMES, hourlyMinute, type Kind, scheduleText } from './routine-texts';
import { FieldHint } from '../../ui/field-hint';

/** Monday to Saturday, then Sunday. */
const WEEK_ORDER = [1, 2, 3, 4, 5, 6, 0];

export function RoutineEditor({ routine, botId, onClose }: { routine?: Routine; botId?: string; onClose: () => void }) {
  const { t, lang } = useTranslate();
  const bots = useStore((s) => s.bots);
  const chats = useStore((s) => s.chats);
  const zone = useStore((s) => s.workspace?.timeZone ?? '');
  const [bot, setBot] = useState(routine?.botId ?? botId ?? bots[0]?.id ?? '');
  const [chatId, setChatId] = useState(routine?.chatId ?? '');
  const [name, setName] = useState(routine?.title.de ?? '');
  const [prompt, setPrompt] = useState(routine?.prompt ?? '');
  const [kind, setKind] = useState<Kind>(routine?.kind ?? 'weekdays');
  // The time of day and the hourly minute are kept apart, so switching the rhythm loses neither.
  const [time, setTime] = useState(routine && routine.kind !== 'hourly' ? routine.time : '08:00');
  const [chosenMinute, setMinute] = useState(routine?.kind === 'hourly' ? hourlyMinute(routine.time) : null);
  const [day, setDay] = useState(routine?.day ?? 1);
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  // Until a minute is chosen, hourly follows the time of day's minutes.
  const minute = chosenMinute ?? hourlyMinute(time);
  const groups = chats.filter((c) => c.kind === 'group' && c.members.includes(bot));
  const schedule = { kind, time: kind === 'hourly' ? `00:${minute}` : time, day };
  const nameMissing = tried && !name.trim();
  const promptMissing = tried && !prompt.trim();

  const save = async (event?: Event) => {
    event?.preventDefault();
    setTried(true);
    if (!name.trim() || !prompt.trim() || !bot) return;
    setSaving(true);
    const fields = { title: name.trim(), prompt, ...schedule };
    let saved: boolean;
    if (routine) {
      saved = await updateRoutine(routine.id, fields);
    } else {
      // Without a group, the existing direct chat; the cloud opens one when there is none.
      const target = chatId || directChatOf(getState(), bot)?.id;
      saved = await createRoutine({ botId: bot, ...(target && { chatId: target }), ...fields });
    }
    setSaving(false);
    if (saved) onClose();
  };

  return (
    <Sheet
      title={routine ? t({ de: 'Routine bearbeiten', en: 'Edit routine' }) : t({ de: 'Neue Routine', en: 'New routine' })}
      onClose={onClose}
      width={520}
      footer={
        <>
          <button type="button" class="button" onClick={onClose}>
            {t({ de: 'Abbrechen', en: 'Cancel' })}
          </button>
          <button type="submit" form="routine-form" class="button primary" disabled={saving}>
            {routine ? t({ de: 'Speichern', en: 'Save' }) : t({ de: 'Routine anlegen', en: 'Create routine' })}
          </button>
        </>
      }
    >
      <form id="routine-form" onSubmit={(e) => void save(e)} noValidate>
        {!routine && (
          <>
            <div class="field">
              <label for="routine-bot">{t({ de: 'Wer macht es', en: 'Who does it' })}</label>
              <select
                id="routine-bot"
                value={bot}
                onChange={(e) => {
                  setBot(e.currentTarget.value);
                  setChatId('');
                }}
              >
                {bots.map((b) => (
                  <option key={b.id} value={b.id}>
                    {b.name}
                    {b.role.de ? ` · ${b.role[lang]}` : ''}
                  </option>
                ))}
              </select>
            </div>
            <div class="field">
              <label for="routine-chat">{t({ de: 'Wohin das Ergebnis kommt', en: 'Where the result goes' })}</label>
              <select id="routine-chat" value={chatId} onChange={(e) => setChatId(e.currentTarget.value)}>
                <option value="">{t({ de: 'Mein Chat mit dem Bot', en: 'My chat with the bot' })}</option>
                {groups.map((g) => (
                  <option key={g.id} value={g.id}>
                    {t({ de: `Gruppe: ${g.title.de}`, en: `Group: ${g.title.en}` })}
                  </option>
                ))}
              </select>
            </div>
          </>
        )}
        <div class="field">
          <label for="routine-name">Name</label>
          <input
            id="routine-name"
            type="text"
            maxLength={ROUTINE_TITLE_MAX}
            placeholder={t({ de: 'Morgen-Briefing', en: 'Morning briefing' })}
            aria-invalid={nameMissing || undefined}
            aria-describedby={nameMissing ? 'routine-name-hint' : undefined}
            value={name}
            onInput={(e) => setName(e.currentTarget.value)}
          />
          {nameMissing && (
            <FieldHint id="routine-name-hint" error>
              {t({ de: 'Gib der Routine einen kurzen Namen.', en: 'Give the routine a short name.' })}
            </FieldHint>
          )}
        </div>
        <div class="field">
          <label for="routine-prompt">{t({ de: 'Was der Bot tun soll', en: 'What the bot should do' })}</label>
          <textarea
            id="routine-prompt"
            rows={5}
            maxLength={ROUTINE_PROMPT_MAX}
            placeholder={t({
              de: 'Fass mir die wichtigsten Nachrichten zu Telefonie und KI von gestern zusammen, mit Links.',
              en: "Sum up yesterday's most important news on telephony and AI, with links.",
            })}
            aria-invalid={promptMissing || undefined}
            aria-describedby="routine-prompt-hint"
            value={prompt}
            onInput={(e) => setPrompt(e.currentTarget.value)}
          />
          <FieldHint id="routine-prompt-hint" error={promptMissing}>
            {promptMissing
              ? t({ de: 'Beschreib kurz, was passieren soll.', en: 'Describe briefly what should happen.' })
              : t({ de: 'So, als würdest du es ihm im Chat schreiben.', en: 'As if you wrote it to the bot in the chat.' })}
          </FieldHint>
        </div>
        <fieldset class="field ws-fieldset">
          <legend>{t({ de: 'Wann', en: 'When' })}</legend>
          <div class="routine-when">
            <Choices<Kind>
              label={t({ de: 'Rhythmus', en: 'Rhythm' })}
              value={kind}
              onChange={setKind}
              choices={[
                { value: 'hourly', label: t({ de: 'Stündlich', en: 'Hourly' }) },
                { value: 'daily', label: t({ de: 'Täglich', en: 'Daily' }) },
                { value: 'weekdays', label: t({ de: 'Werktags', en: 'Weekdays' }) },
                { value: 'weekly', label: t({ de: 'Wöchentlich', en: 'Weekly' }) },
              ]}
            />
            {kind === 'weekly' && (
              <select aria-label={t({ de: 'Wochentag', en: 'Weekday' })} value={day} onChange={(e) => setDay(Number(e.currentTarget.value))}>
                {WEEK_ORDER.map((d) => (
                  <option key={d} value={d}>
                    {DAY_NAMES[lang][d]}
                  </option>
                ))}
              </select>
            )}
            {kind === 'hourly' && (
              <select aria-label="Minute" value={minute} onChange={(e) => setMinute(e.currentTarget.value)}>
                {ROUTINE_HOURLY_MINUTES.map((m) => (
                  <option key={m} value={m}>
                    {t({ de: `zur Minute ${m}`, en: `at minute ${m}` })}
                  </option>
                ))}
              </select>
            )}
            {/* A weekly routine needs its time of day as much as its weekday. */}
            {kind !== 'hourly' && (
              <input
                type="time"
                aria-label={t({ de: 'Uhrzeit', en: 'Time' })}
                value={time}
                onInput={(e) => e.currentTarget.value && setTime(e.currentTarget.value)}
              />
            )}
          </div>
          <p class="field-hint">
            {t(scheduleText(schedule))}, {zone}
          </p>
        </fieldset>
        <p class="field-hint">
          {t({
            de: 'Anrufe und, wenn eingestellt, Befehle fragen auch in Routinen erst um Freigabe. Die Anfrage erscheint unter „Braucht dich“.',
            en: 'Calls and, when set, commands ask for approval in routines too. The request shows up under "Needs you".',
          })}
        </p>
      </form>
    </Sheet>
  );
}
