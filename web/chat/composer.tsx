// Where the person writes: a growing text area, @ suggestions in groups, and send.
import { MESSAGE_TEXT_MAX } from '@marn/contract/limits';
import { LoaderCircle, Mic, SendHorizontal } from 'lucide-preact';
import type { RefObject } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { BotAvatar, statusColor } from '../ui/avatar/avatar';
import { sendMessage } from './actions';
import { duration } from '../core/format';
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import { showToast } from '../core/toast';
import type { Chat } from '../core/types';
import { memberBots } from './members';
import { insertMention, mentionQuery, suggestBots } from './suggestions';
import { type ComposerDictation, useDictation } from './use-dictation';
import './composer.css';

/** The providers whose key lets the cloud transcribe a recording. */
const SPEECH_PROVIDERS = ['openai', 'groq'];
const MAX_HEIGHT_PX = 168;

// Texts whose send failed after their chat's composer had closed; the chat's next
// composer starts with them.
const unsent = new Map<string, string>();

/** A text that did not go out comes back ahead of whatever the draft holds by now. */
const giveBack = (text: string, draft: string) => (draft ? `${text}\n${draft}` : text);

function takeUnsent(chatId: string): string {
  const text = unsent.get(chatId) ?? '';
  unsent.delete(chatId);
  return text;
}

/** What the chat view may do with the composer. */
export interface ComposerHandle {
  setDraft: (text: string) => void;
  focus: () => void;
}

export function Composer({ chat, handle }: { chat: Chat; handle?: RefObject<ComposerHandle> }) {
  const { t, lang } = useTranslate();
  const [draft, setDraftState] = useState(() => takeUnsent(chat.id));
  // Dictation reads the draft between two draws, so the latest text is kept here as well.
  const current = useRef(draft);
  const setDraft = (text: string | ((now: string) => string)) => {
    current.current = typeof text === 'function' ? text(current.current) : text;
    setDraftState(current.current);
  };
  const canTranscribe = useStore((s) => s.keys.some((key) => SPEECH_PROVIDERS.includes(key.provider)));
  const dictation = useDictation(chat.id, {
    lang,
    canTranscribe,
    readDraft: () => current.current,
    writeDraft: setDraft,
    report: showToast,
  });
  const dictating = dictation.state === 'live' || dictation.state === 'record';
  const [pick, setPick] = useState({ query: '', index: 0 });
  const area = useRef<HTMLTextAreaElement>(null);
  const shown = useRef(true);
  useLayoutEffect(() => {
    // Opening a chat is for writing in it: the focus is there when it first shows.
    area.current?.focus({ preventScroll: true });
    return () => {
      shown.current = false;
    };
  }, []);
  if (handle) handle.current = { setDraft, focus: () => area.current?.focus() };

  const bots = useStore((s) => s.bots);
  const group = chat.kind === 'group';
  const query = group ? mentionQuery(draft) : null;
  const suggestions = query === null ? [] : suggestBots(memberBots(bots, chat), query);
  // The highlight starts over whenever the typed part changes.
  const highlight = pick.query === query ? Math.min(pick.index, suggestions.length - 1) : 0;

  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${Math.min(el.scrollHeight, MAX_HEIGHT_PX)}px`;
  }, [draft]);

  const choose = (index: number) => {
    if (query === null) return;
    setDraft(insertMention(draft, query, suggestions[index].name));
    area.current?.focus();
  };
  const send = async () => {
    if (!draft.trim()) return;
    if (dictating) dictation.stopForSend();
    const text = draft.slice(0, MESSAGE_TEXT_MAX).trim();
    setDraft('');
    if (await sendMessage(chat.id, text)) return;
    if (shown.current) setDraft((now) => giveBack(text, now));
    else unsent.set(chat.id, giveBack(text, unsent.get(chat.id) ?? ''));
  };
  const onKey = (event: KeyboardEvent) => {
    const shown = suggestions.length > 0;
    if (event.key === 'Escape' && dictating) {
      event.preventDefault();
      dictation.stop();
    } else if (shown && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setPick({ query: query ?? '', index: (highlight + step + suggestions.length) % suggestions.length });
    } else if (shown && (event.key === 'Enter' || event.key === 'Tab')) {
      event.preventDefault();
      choose(highlight);
    } else if (event.key === 'Enter' && !event.shiftKey && !event.isComposing) {
      event.preventDefault();
      void send();
    }
  };

  const label = group
    ? t({ de: `Nachricht an ${chat.title.de}, @ für einen Bot`, en: `Message ${chat.title.en}, @ for a bot` })
    : t({ de: `Nachricht an ${chat.title.de}`, en: `Message ${chat.title.en}` });
  return (
    <div class="composer">
      {suggestions.length > 0 && (
        <div class="suggestions" id="mention-suggestions" role="listbox" aria-label={t({ de: 'Bots in diesem Chat', en: 'Bots in this chat' })}>
          {suggestions.map((bot, index) => (
            <div
              key={bot.id}
              id={`suggestion-${bot.id}`}
              class="suggestion"
              role="option"
              aria-selected={index === highlight}
              // Pressing keeps the focus in the text area.
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => choose(index)}
            >
              <BotAvatar bot={bot} size={24} />
              <strong>{bot.name}</strong>
              <span style={{ color: statusColor(bot.status) }}>{[t(bot.role), t(bot.statusText)].filter(Boolean).join(' · ')}</span>
            </div>
          ))}
        </div>
      )}
      <div class="composer-box">
        <textarea
          ref={area}
          rows={1}
          maxLength={MESSAGE_TEXT_MAX}
          aria-label={label}
          placeholder={label}
          value={draft}
          aria-controls={suggestions.length ? 'mention-suggestions' : undefined}
          aria-activedescendant={suggestions.length ? `suggestion-${suggestions[highlight].id}` : undefined}
          onInput={(e) => setDraft(e.currentTarget.value)}
          onKeyDown={onKey}
        />
        <DictationStatus dictation={dictation} />
        <button
          type="button"
          class={`icon-button composer-dictate${dictation.way === 'none' ? ' faint' : ''}`}
          aria-label={dictating ? t({ de: 'Diktat beenden', en: 'Stop dictation' }) : t({ de: 'Diktieren', en: 'Dictate' })}
          aria-pressed={dictating}
          disabled={dictation.state === 'transcribing'}
          onClick={() => dictation.toggle()}
          onKeyDown={(event) => {
            if (event.key === 'Escape' && dictating) {
              event.preventDefault();
              dictation.stop();
            }
          }}
        >
          <Mic size={18} aria-hidden="true" />
        </button>
        <button
          type="button"
          class="icon-button composer-send"
          aria-label={t({ de: 'Senden', en: 'Send' })}
          disabled={!draft.trim()}
          onClick={() => void send()}
        >
          <SendHorizontal size={18} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}

/** What dictation is doing: listening, recording with its time, or turning the recording into text. */
function DictationStatus({ dictation }: { dictation: ComposerDictation }) {
  const { t } = useTranslate();
  if (dictation.state === 'idle') return null;
  return (
    <span class="dictation-status" role="status">
      {dictation.state === 'transcribing' ? <LoaderCircle class="spinner" size={14} aria-hidden="true" /> : <span class="live-dot" aria-hidden="true" />}
      {dictation.state === 'live' && t({ de: 'Hört zu', en: 'Listening' })}
      {dictation.state === 'record' && duration(dictation.seconds)}
      {dictation.state === 'transcribing' && t({ de: 'Wird umgeschrieben', en: 'Transcribing' })}
    </span>
  );
}
