// Who may use a vault entry: the bots allowed, and whether each use is asked first.
import type { VaultEntry } from '@marn/contract';
import { firstName } from '../../core/format';
import { useTranslate } from '../../core/i18n';
import { useStore } from '../../core/store';
import { BotAvatar } from '../../ui/avatar/avatar';
import { Switch } from '../../ui/switch';
import type { EntryForm } from './use-entry-form';

export function BotAccess({ form }: { form: EntryForm }) {
  const { t } = useTranslate();
  const bots = useStore((s) => s.bots);
  const computers = useStore((s) => s.computers);
  const { name, botIds, allow } = form;
  const shownName = name || t({ de: 'den Eintrag', en: 'the entry' });
  return (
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
                onChange={(on) => allow(bot.id, on)}
              />
            </li>
          );
        })}
      </ul>
    </fieldset>
  );
}

export function AskSetting({ entry, form }: { entry: VaultEntry | undefined; form: EntryForm }) {
  const { t } = useTranslate();
  const me = useStore((s) => s.me);
  const owner = useStore((s) => s.people.find((p) => p.id === entry?.createdBy));
  const { ask, setAsk } = form;
  const othersEntry = entry && entry.createdBy !== me;
  const ownerName = owner ? firstName(owner.name) : t({ de: 'die Person, die ihn angelegt hat', en: 'the person who added it' });
  return (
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
  );
}
