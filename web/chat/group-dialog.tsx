// Creating a group, or editing one: its name, what it is about, and its bots.
import { CHAT_TITLE_MAX, CHAT_TOPIC_MAX } from '@marn/contract/limits';
import { useState } from 'preact/hooks';
import { BotAvatar } from '../ui/avatar/avatar';
import { createGroup, editGroup } from './actions';
import { useTranslate } from '../core/i18n';
import { Sheet } from '../ui/sheet';
import type { Chat } from '../core/types';
import { memberBots } from './members';
import { useStore } from '../core/store';
import './group-dialog.css';

export interface GroupDialogProps {
  /** The group to edit; a new group without it. */
  chat?: Chat;
  onClose: () => void;
  /** Gets the id of a newly created group. */
  onCreated?: (chatId: string) => void;
}

export function GroupDialog({ chat, onClose, onCreated }: GroupDialogProps) {
  const { t } = useTranslate();
  const bots = useStore((s) => s.bots);
  const people = useStore((s) => s.people.length);
  const [name, setName] = useState(chat?.title.de ?? '');
  const [topic, setTopic] = useState(chat?.topic?.de ?? '');
  // In the order they were ticked; the members when the dialog opened come first.
  const [chosen, setChosen] = useState<string[]>(() => (chat ? memberBots(bots, chat).map((b) => b.id) : []));
  const [busy, setBusy] = useState(false);

  const toggle = (botId: string) => setChosen((ids) => (ids.includes(botId) ? ids.filter((id) => id !== botId) : [...ids, botId]));

  const save = async () => {
    const title = name.trim();
    if (!title) return;
    setBusy(true);
    if (chat) {
      if (await editGroup(chat.id, title, topic.trim(), chosen)) onClose();
    } else {
      const id = await createGroup(title, chosen, topic.trim());
      if (id) {
        onClose();
        onCreated?.(id);
      }
    }
    setBusy(false);
  };

  return (
    <Sheet
      title={chat ? t({ de: 'Gruppe bearbeiten', en: 'Edit group' }) : t({ de: 'Neue Gruppe', en: 'New group' })}
      onClose={onClose}
      footer={
        <>
          <button type="button" class="button" onClick={onClose}>
            {t({ de: 'Abbrechen', en: 'Cancel' })}
          </button>
          <button type="button" class="button primary" disabled={!name.trim() || busy} onClick={() => void save()}>
            {chat ? t({ de: 'Speichern', en: 'Save' }) : t({ de: 'Gruppe anlegen', en: 'Create group' })}
          </button>
        </>
      }
    >
      <div class="field">
        <label for="group-name">{t({ de: 'Name', en: 'Name' })}</label>
        <input
          id="group-name"
          type="text"
          maxLength={CHAT_TITLE_MAX}
          placeholder={t({ de: 'zum Beispiel Launch Frühjahr', en: 'for example Spring launch' })}
          value={name}
          onInput={(e) => setName(e.currentTarget.value)}
        />
      </div>
      <div class="field">
        <label for="group-topic">{t({ de: 'Worum es geht', en: 'What it is about' })}</label>
        <textarea
          id="group-topic"
          rows={3}
          maxLength={CHAT_TOPIC_MAX}
          aria-describedby="group-topic-hint"
          value={topic}
          onInput={(e) => setTopic(e.currentTarget.value)}
        />
        <p class="field-hint" id="group-topic-hint">
          {t({ de: 'Optional. Die Bots lesen das mit.', en: 'Optional. The bots read it too.' })}
        </p>
      </div>
      <fieldset class="field group-bots">
        <legend>Bots</legend>
        {bots.length === 0 && <p class="field-hint">{t({ de: 'Noch keine Bots im Workspace.', en: 'No bots in the workspace yet.' })}</p>}
        {bots.map((bot) => (
          <label key={bot.id} class="group-bot">
            <input type="checkbox" checked={chosen.includes(bot.id)} onChange={() => toggle(bot.id)} />
            <BotAvatar bot={bot} size={28} />
            <span class="group-bot-name">{bot.name}</span>
            {bot.role.de && <span class="group-bot-role">{t(bot.role)}</span>}
          </label>
        ))}
        <p class="field-hint">
          {t({
            de: 'Mit mehreren Bots antwortet jeder, wenn du ihn mit @Name ansprichst. Ein einzelner Bot antwortet auf alles.',
            en: 'With several bots each answers when you address it with @name. A single bot answers everything.',
          })}
        </p>
      </fieldset>
      {people > 1 && (
        <p class="field-hint">
          {t({ de: `Alle ${people} Menschen im Workspace sehen die Gruppe.`, en: `All ${people} people in the workspace see the group.` })}
        </p>
      )}
    </Sheet>
  );
}
