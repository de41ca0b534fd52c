// The command palette: a search field over every action, bot, chat, workspace and place.
import { Search } from 'lucide-preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useTranslate } from '../core/i18n';
import { indexMessages } from '../core/search';
import { getState, useFields, useStore } from '../core/store';
import { useFocusTrap } from '../ui/focus';
import { Layer } from '../ui/layer';
import { filterEntries, messageEntries, PALETTE_FIELDS, paletteEntries, type PaletteEntry } from './palette-entries';
import './palette.css';

function EntryIcon({ icon }: { icon: PaletteEntry['icon'] }) {
  if (typeof icon === 'string') return <span class="palette-initials">{icon}</span>;
  const Icon = icon;
  return <Icon size={16} aria-hidden="true" />;
}

function FoundMessage({ found }: { found: NonNullable<PaletteEntry['found']> }) {
  const [before, match, after] = found.line;
  return (
    <span class="palette-found">
      <span class="palette-found-head">
        <strong>{found.sender}</strong>
        {found.chat && <span>{found.chat}</span>}
        <time>{found.time}</time>
      </span>
      <span class="palette-found-line">
        {before}
        <mark>{match}</mark>
        {after}
      </span>
    </span>
  );
}

/** Consecutive entries of the same group, each run under its group's name. */
function runsOf(entries: PaletteEntry[]): { group: PaletteEntry['group']; first: number; entries: PaletteEntry[] }[] {
  const runs: ReturnType<typeof runsOf> = [];
  entries.forEach((entry, index) => {
    const last = runs[runs.length - 1];
    if (last?.group === entry.group) last.entries.push(entry);
    else runs.push({ group: entry.group, first: index, entries: [entry] });
  });
  return runs;
}

export function Palette({ onClose }: { onClose: () => void }) {
  const { t, lang } = useTranslate();
  const [text, setText] = useState('');
  const [highlight, setHighlight] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  useFocusTrap(box, onClose, (root) => root.querySelector('input'));

  const source = useFields(...PALETTE_FIELDS);
  const entries = useMemo(() => paletteEntries(source, document.documentElement.dataset.theme === 'dark'), [source]);
  const messages = useStore((s) => s.messages);
  // Messages are folded for searching once the palette shows, before the first letters arrive.
  useEffect(() => {
    const timer = setTimeout(() => indexMessages(getState().messages));
    return () => clearTimeout(timer);
  }, []);
  const found = useMemo(() => messageEntries({ ...source, messages }, text, lang), [source, messages, text, lang]);
  const shown = [...filterEntries(entries, text, lang), ...found];
  const current = Math.min(highlight, shown.length - 1);

  const choose = (entry: PaletteEntry) => {
    onClose();
    entry.run();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setHighlight(Math.max(0, Math.min(shown.length - 1, current + step)));
    } else if (event.key === 'Enter' && shown[current]) {
      event.preventDefault();
      choose(shown[current]);
    }
  };

  return (
    <Layer>
      <div class="overlay palette-overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
        <div class="palette" role="dialog" aria-modal="true" aria-label={t({ de: 'Suchen oder Befehl', en: 'Search or command' })} ref={box}>
          <div class="palette-field">
            <Search size={18} aria-hidden="true" />
            <input
              type="text"
              role="combobox"
              aria-expanded="true"
              aria-controls={shown.length ? 'palette-list' : undefined}
              aria-activedescendant={shown[current] ? `palette-${shown[current].key}` : undefined}
              aria-label={t({ de: 'Bot, Chat oder Aktion suchen', en: 'Search a bot, chat or action' })}
              placeholder={t({ de: 'Bot, Chat oder Aktion suchen', en: 'Search a bot, chat or action' })}
              value={text}
              onInput={(e) => {
                setText(e.currentTarget.value);
                setHighlight(0);
              }}
              onKeyDown={onKey}
            />
          </div>
          {shown.length === 0 ? (
            <p class="palette-empty">{t({ de: 'Nichts gefunden. Versuch einen Bot-Namen.', en: 'Nothing found. Try a bot name.' })}</p>
          ) : (
            <div class="palette-list" id="palette-list" role="listbox" aria-label={t({ de: 'Ergebnisse', en: 'Results' })}>
              {runsOf(shown).map((run) => (
                <div key={run.first} role="group" aria-labelledby={`palette-group-${run.first}`}>
                  <div class="palette-group" id={`palette-group-${run.first}`}>
                    {t(run.group)}
                  </div>
                  {run.entries.map((entry, offset) => {
                    const index = run.first + offset;
                    return (
                      <div
                        key={entry.key}
                        id={`palette-${entry.key}`}
                        class="palette-entry"
                        role="option"
                        aria-selected={index === current}
                        onMouseMove={() => index !== current && setHighlight(index)}
                        onClick={() => choose(entry)}
                      >
                        <EntryIcon icon={entry.icon} />
                        {entry.found ? (
                          <FoundMessage found={entry.found} />
                        ) : (
                          <>
                            <span class="palette-label">{t(entry.label)}</span>
                            {entry.hint && <span class="palette-hint">{t(entry.hint)}</span>}
                          </>
                        )}
                      </div>
                    );
                  })}
                </div>
              ))}
            </div>
          )}
        </div>
      </div>
    </Layer>
  );
}
