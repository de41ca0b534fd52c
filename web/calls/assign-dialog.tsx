// Assigning a call: the request goes as an ordinary message into the chat with the
// chosen bot, which asks for approval there before it dials.
import { useState } from 'preact/hooks';
import { openDirectChat, sendMessage } from '../chat';
import { useTranslate } from '../core/i18n';
import { navigate } from '../core/router';
import { getState, useStore } from '../core/store';
import { Sheet } from '../ui/sheet';
import { requestMessage, requestProblems, TASK_MAX, WHOM_MAX } from './assign-rules';
import { FieldHint } from '../ui/field-hint';

/** What to do when no bot has a number: give the first bot one, or make a first bot. */
function NoNumber({ onClose }: { onClose: () => void }) {
  const { t } = useTranslate();
  const first = useStore((s) => s.bots[0]);
  const go = (to: string) => {
    onClose();
    navigate(to);
  };
  return (
    <Sheet
      title={t({ de: 'Anruf beauftragen', en: 'Assign a call' })}
      onClose={onClose}
      footer={
        <>
          <button type="button" class="button" onClick={onClose}>
            {t({ de: 'Schließen', en: 'Close' })}
          </button>
          {first ? (
            <button type="button" class="button primary" onClick={() => go(`/bots/${first.id}#phone`)}>
              {t({ de: `${first.name} eine Nummer geben`, en: `Give ${first.name} a number` })}
            </button>
          ) : (
            <button type="button" class="button primary" onClick={() => go('/bots/new')}>
              {t({ de: 'Ersten Bot anlegen', en: 'Create a first bot' })}
            </button>
          )}
        </>
      }
    >
      <p class="assign-call-text">
        {t({
          de: 'Noch hat kein Bot eine Nummer. Gib einem Bot im Profil unter Telefon eine deiner Ulvarion-Nummern, dann kann er für dich anrufen, immer erst nach deiner Freigabe.',
          en: 'No bot has a number yet. Give a bot one of your Ulvarion numbers in its profile under Phone; then it can call for you, always after your approval.',
        })}
      </p>
    </Sheet>
  );
}

/** Mounted when the dialog opens, so every opening starts with the first bot and empty fields. */
export function AssignCallDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslate();
  const callers = useStore((s) => s.bots).filter((bot) => bot.phone);
  const [botId, setBotId] = useState(() => getState().bots.find((bot) => bot.phone)?.id ?? '');
  const [whom, setWhom] = useState('');
  const [number, setNumber] = useState('');
  const [task, setTask] = useState('');
  const [tried, setTried] = useState(false);
  const [busy, setBusy] = useState(false);
  if (callers.length === 0) return <NoNumber onClose={onClose} />;

  const request = { whom, number, task };
  const problems = tried ? requestProblems(request) : {};
  const submit = async (event: Event) => {
    event.preventDefault();
    setTried(true);
    const caller = callers.find((bot) => bot.id === botId);
    const found = requestProblems(request);
    // The first field to mend takes the focus, so a keyboard user lands where the error is.
    const mend = found.number ? 'assign-call-number' : found.task ? 'assign-call-task' : undefined;
    if (mend) document.getElementById(mend)?.focus();
    if (!caller || mend) return;
    setBusy(true);
    const chatId = await openDirectChat(caller.id);
    setBusy(false);
    if (!chatId) return;
    // The message is written in the interface language of this moment.
    void sendMessage(chatId, requestMessage(request, getState().lang));
    onClose();
    navigate(`/chat/${chatId}`);
  };

  return (
    <Sheet
      title={t({ de: 'Anruf beauftragen', en: 'Assign a call' })}
      onClose={onClose}
      footer={
        <>
          <button type="button" class="button" onClick={onClose}>
            {t({ de: 'Abbrechen', en: 'Cancel' })}
          </button>
          <button type="submit" form="assign-call-form" class="button primary" disabled={busy}>
            {t({ de: 'An den Bot geben', en: 'Hand to the bot' })}
          </button>
        </>
      }
    >
      <form id="assign-call-form" class="assign-call" autoComplete="off" noValidate onSubmit={(e) => void submit(e)}>
        <div class="field">
          <label for="assign-call-bot">{t({ de: 'Wer ruft an', en: 'Who calls' })}</label>
          <select id="assign-call-bot" value={botId} onChange={(e) => setBotId(e.currentTarget.value)}>
            {callers.map((bot) => (
              <option key={bot.id} value={bot.id}>
                {bot.name} · {bot.phone?.number}
              </option>
            ))}
          </select>
        </div>
        <div class="field">
          <label for="assign-call-whom">{t({ de: 'Wen', en: 'Whom' })}</label>
          <input
            id="assign-call-whom"
            type="text"
            maxLength={WHOM_MAX}
            placeholder={t({ de: 'Druckerei Hahn', en: 'Hahn Printing' })}
            aria-describedby="assign-call-whom-hint"
            value={whom}
            onInput={(e) => setWhom(e.currentTarget.value)}
          />
          <p id="assign-call-whom-hint" class="field-hint">
            {t({ de: 'Name der Person oder Firma, optional.', en: 'Name of the person or company, optional.' })}
          </p>
        </div>
        <div class="field">
          <label for="assign-call-number">{t({ de: 'Nummer', en: 'Number' })}</label>
          <input
            id="assign-call-number"
            type="tel"
            placeholder="+49 30 1234567"
            aria-invalid={problems.number ? true : undefined}
            aria-describedby={problems.number ? 'assign-call-number-error' : undefined}
            value={number}
            onInput={(e) => setNumber(e.currentTarget.value)}
          />
          {problems.number && (
            <FieldHint id="assign-call-number-error" error>
              {t(problems.number)}
            </FieldHint>
          )}
        </div>
        <div class="field">
          <label for="assign-call-task">{t({ de: 'Was der Bot klären soll', en: 'What the bot should find out' })}</label>
          <textarea
            id="assign-call-task"
            rows={4}
            maxLength={TASK_MAX}
            placeholder={t({
              de: 'Nach einem Angebot für 5.000 Flyer A5 fragen, Lieferung bis Freitag.',
              en: 'Ask for a quote for 5,000 A5 flyers, delivery by Friday.',
            })}
            aria-invalid={problems.task ? true : undefined}
            aria-describedby={problems.task ? 'assign-call-task-error' : undefined}
            value={task}
            onInput={(e) => setTask(e.currentTarget.value)}
          />
          {problems.task && (
            <FieldHint id="assign-call-task-error" error>
              {t(problems.task)}
            </FieldHint>
          )}
        </div>
        <p class="assign-call-text">
          {t({
            de: 'Der Auftrag geht als Nachricht in den Chat mit dem Bot. Bevor er wählt, fragt er dort um Freigabe; das Gespräch und die Mitschrift kommen in denselben Chat.',
            en: 'The task goes as a message into the chat with the bot. Before dialling it asks for approval there; the conversation and the transcript arrive in the same chat.',
          })}
        </p>
      </form>
    </Sheet>
  );
}
