// A bot's memory: have it keep something for the team or for yourself, and see and forget what it keeps.
import { MEMORY_TEXT_MAX } from '@marn/contract/limits';
import type { Memory, Step, TextPair } from '@marn/contract';
import type { ComponentChildren } from 'preact';
import { useEffect, useId, useState } from 'preact/hooks';
import { X } from 'lucide-preact';
import { StepsList } from '../chat';
import { agoText, firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import { reloadMemories } from '../core/reloads';
import { personById } from '../core/selectors';
import { getState, useFields, useStore } from '../core/store';
import type { Bot } from '../core/types';
import { Choices } from '../ui/choices';
import { Link } from '../ui/link';
import { addMemory, forgetMemory } from './keep-actions';

/** Where a memory came from, and the group chat it links to when it came from one. */
export function sourceOf(memory: Memory, s: Parameters<typeof personById>[0] & { me: string }): { text: TextPair; href?: string } {
  if (memory.addedBy.kind === 'person') {
    if (memory.addedBy.id === s.me) return { text: { de: 'von dir', en: 'by you' } };
    const person = personById(s, memory.addedBy.id);
    return {
      text: person
        ? { de: `von ${firstName(person.name)}`, en: `by ${firstName(person.name)}` }
        : { de: 'von einem früheren Mitglied', en: 'by a former member' },
    };
  }
  const chat = memory.chat;
  if (!chat) return { text: { de: 'aus einem Chat', en: 'from a chat' } };
  if (chat.kind === 'group') return { text: { de: `aus ${chat.title.de}`, en: `from ${chat.title.en}` }, href: `/chat/${encodeURIComponent(chat.id)}` };
  return { text: { de: 'aus deinem Direktchat', en: 'from your direct chat' } };
}

/** The step a bot's message shows when it keeps something, as the empty state's example. */
const KEEPING_STEP: Step = {
  label: { de: 'Merkt sich: Angebote immer brutto.', en: 'Keeps: quotes always gross.' },
  meta: { de: 'fürs Team', en: 'for the team' },
  tool: 'memory',
  state: 'done',
  sub: false,
};

function MemoryRow({ bot, memory }: { bot: Bot; memory: Memory }) {
  const { t, lang } = useTranslate();
  const s = useFields('people', 'me');
  const source = sourceOf(memory, s);
  return (
    <li class="bot-list-row memory-row">
      <span class="memory-text">
        <span>{memory.text}</span>
        <small>
          {source.href ? <Link href={source.href}>{t(source.text)}</Link> : t(source.text)} · {agoText(memory.createdAt, lang)}
        </small>
      </span>
      <button
        type="button"
        class="icon-button small"
        aria-label={t({ de: `${bot.name} vergisst das`, en: `${bot.name} forgets this` })}
        title={t({ de: `${bot.name} vergisst das`, en: `${bot.name} forgets this` })}
        onClick={() => void forgetMemory(bot.id, memory)}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </li>
  );
}

function MemorySection({ bot, title, memories, empty }: { bot: Bot; title: TextPair; memories: Memory[]; empty: TextPair }) {
  const { t } = useTranslate();
  return (
    <section class="bot-section">
      <h2>
        {t(title)} <span class="count count-muted">{memories.length}</span>
      </h2>
      {memories.length === 0 ? (
        <p class="bot-empty">{t(empty)}</p>
      ) : (
        <ul class="bot-list">
          {memories.map((m) => (
            <MemoryRow key={m.id} bot={bot} memory={m} />
          ))}
        </ul>
      )}
    </section>
  );
}

function EmptyMemory({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  return (
    <div class="empty-state memory-empty">
      <h2>{t({ de: `${bot.name} hat sich noch nichts gemerkt`, en: `${bot.name} has not kept anything yet` })}</h2>
      <p>
        {t({
          de: `Sag es einfach im Chat. Was ${bot.name} in einer Gruppe lernt, gilt fürs ganze Team. Was du im Direktchat erzählst, bleibt bei dir.`,
          en: `Just say it in the chat. What ${bot.name} learns in a group is for the whole team. What you tell it in your direct chat stays with you.`,
        })}
      </p>
      <figure class="memory-example">
        <p class="memory-example-line">{t({ de: 'Merk dir: Angebote immer brutto.', en: 'Remember: quotes always gross.' })}</p>
        <StepsList steps={[KEEPING_STEP]} t={t} />
        <figcaption>
          {t({ de: `So sieht es im Chat aus, wenn sich ${bot.name} etwas merkt.`, en: `What it looks like in the chat when ${bot.name} keeps something.` })}
        </figcaption>
      </figure>
    </div>
  );
}

export function MemoryTab({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  const memories = useStore((s) => s.memories[bot.id]);
  const [text, setText] = useState('');
  const [forWhom, setForWhom] = useState<'team' | 'me'>('team');
  const [saving, setSaving] = useState(false);
  const fieldId = useId();

  useEffect(() => {
    if (!getState().memories[bot.id]) void reloadMemories(bot.id);
  }, [bot.id]);

  const submit = async (event: Event) => {
    event.preventDefault();
    const trimmed = text.trim();
    if (trimmed.length < 2 || saving) return;
    setSaving(true);
    const kept = await addMemory(bot.id, trimmed, forWhom === 'me');
    setSaving(false);
    if (kept) setText('');
  };

  let list: ComponentChildren;
  if (!memories) list = <p class="bot-empty">{t({ de: 'Wird geladen …', en: 'Loading …' })}</p>;
  else if (memories.length === 0) list = <EmptyMemory bot={bot} />;
  else {
    list = (
      <>
        <MemorySection
          bot={bot}
          title={{ de: 'Fürs Team', en: 'For the team' }}
          memories={memories.filter((m) => !m.private)}
          empty={{
            de: 'Noch nichts fürs ganze Team. Was in Gruppen gesagt wird, landet hier.',
            en: 'Nothing for the whole team yet. What is said in groups lands here.',
          }}
        />
        <MemorySection
          bot={bot}
          title={{ de: 'Nur für dich', en: 'Just for you' }}
          memories={memories.filter((m) => m.private)}
          empty={{
            de: `Noch nichts nur für dich. Was du ${bot.name} im Direktchat erzählst, landet hier.`,
            en: `Nothing just for you yet. What you tell ${bot.name} in your direct chat lands here.`,
          }}
        />
      </>
    );
  }

  return (
    <>
      <form class="bot-section memory-form" onSubmit={submit}>
        <label for={fieldId} class="field-label">
          {t({ de: `${bot.name} etwas merken lassen`, en: `Have ${bot.name} remember something` })}
        </label>
        <input
          id={fieldId}
          value={text}
          maxLength={MEMORY_TEXT_MAX}
          placeholder={t({ de: 'Angebote immer brutto ausweisen', en: 'Always quote gross prices' })}
          onInput={(e) => setText(e.currentTarget.value)}
        />
        <div class="memory-form-row">
          <Choices
            label={t({ de: 'Für wen', en: 'For whom' })}
            choices={[
              { value: 'team', label: t({ de: 'Fürs Team', en: 'For the team' }) },
              { value: 'me', label: t({ de: 'Nur für mich', en: 'Just for me' }) },
            ]}
            value={forWhom}
            onChange={setForWhom}
          />
          <button type="submit" class="button primary" disabled={text.trim().length < 2 || saving}>
            {t({ de: 'Merken', en: 'Remember' })}
          </button>
        </div>
        <p class="field-hint">
          {t(
            forWhom === 'team'
              ? {
                  de: `${bot.name} nutzt es in allen Chats, und alle im Team sehen es hier.`,
                  en: `${bot.name} uses it in every chat, and everyone in the team sees it here.`,
                }
              : {
                  de: `${bot.name} nutzt es nur in deinem Direktchat, und nur du siehst es.`,
                  en: `${bot.name} uses it only in your direct chat, and only you see it.`,
                },
          )}
        </p>
      </form>
      {list}
    </>
  );
}
