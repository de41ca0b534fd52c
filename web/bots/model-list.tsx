// One model as a choice (a card or a row), and a searchable radio list of models.
import type { ComponentChildren } from 'preact';
import { useId, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useTranslate } from '../core/i18n';
import { quote } from '../core/format';
import type { PricePair } from '../core/models';

const INPUT = { de: 'Eingabe', en: 'Input' };
const OUTPUT = { de: 'Ausgabe', en: 'Output' };

export interface OptionProps {
  /** The radio group the option belongs to. */
  group: string;
  id: string;
  title: string;
  aside?: string;
  body?: string;
  price?: PricePair | null;
  selected: boolean;
  locked: boolean;
  onPick: (id: string) => void;
  layout: 'card' | 'row';
}

export function ModelOption({ group, id, title, aside, body, price, selected, locked, onPick, layout }: OptionProps) {
  const { t } = useTranslate();
  const classes = ['model-option', layout, selected && 'selected', locked && !selected && 'dimmed'].filter(Boolean).join(' ');
  return (
    <label class={classes} data-model={id}>
      <input type="radio" name={group} value={id} checked={selected} onChange={() => onPick(id)} />
      <span class="model-option-text">
        <span class="model-option-head">
          <strong>{title}</strong>
          {aside && <small>{aside}</small>}
        </span>
        {body && <span class="model-option-body">{body}</span>}
        {layout === 'card' && price && (
          <span class="model-prices">
            <span>
              {t(INPUT)} <b>{price.input}</b>
            </span>
            <span>
              {t(OUTPUT)} <b>{price.output}</b>
            </span>
          </span>
        )}
      </span>
      {layout === 'row' && price && (
        <>
          <span class="model-price">
            <span class="visually-hidden">{t(INPUT)} </span>
            {price.input}
          </span>
          <span class="model-price">
            <span class="visually-hidden">{t(OUTPUT)} </span>
            {price.output}
          </span>
        </>
      )}
    </label>
  );
}

export interface ListItem {
  id: string;
  name: string;
  price?: PricePair | null;
}

const SEARCH_FROM = 8;

export const LIST_NOTE = {
  de: 'Diese Modelle suchen nicht selbst im Web: Sie lesen Webseiten, deren Adresse sie kennen. Bildschirmfotos vom Rechner sehen nur Modelle, die Bilder verstehen.',
  en: 'These models do not search the web themselves: they read pages whose address they know. Only models that understand images see screenshots from the computer.',
};

/** Items whose name or id contains the trimmed, lower-cased query. */
export function matchingItems(items: ListItem[], query: string): ListItem[] {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return items;
  return items.filter((item) => item.name.toLowerCase().includes(wanted) || item.id.toLowerCase().includes(wanted));
}

export function ModelList(props: {
  label: string;
  /** Null while loading. */
  items: ListItem[] | null;
  selected: string;
  onChange: (id: string) => void;
  locked: boolean;
  note?: ComponentChildren;
}) {
  const { label, items, selected, onChange, locked, note } = props;
  const { t } = useTranslate();
  const group = useId();
  const [query, setQuery] = useState('');
  const box = useRef<HTMLDivElement>(null);
  const shown = items ? matchingItems(items, query) : [];

  // The chosen row sits in the middle when the list shows and when its items arrive.
  useLayoutEffect(() => {
    const list = box.current;
    const row = list?.querySelector<HTMLElement>('.model-option.selected');
    if (list && row) list.scrollTop = row.offsetTop - list.offsetTop - (list.clientHeight - row.offsetHeight) / 2;
  }, [items]);

  let content: ComponentChildren;
  if (!items) {
    content = (
      <p class="model-list-empty" aria-busy="true">
        <span class="bots-spinner" aria-hidden="true" />
        {t({ de: 'Lädt die Modelle …', en: 'Loading the models …' })}
      </p>
    );
  } else if (shown.length === 0) {
    content = (
      <p class="model-list-empty">
        {query.trim()
          ? t({ de: `Kein Modell enthält ${quote(query.trim(), 'de')}.`, en: `No model contains ${quote(query.trim(), 'en')}.` })
          : t({ de: 'Gerade sind keine weiteren Modelle da. Versuch es später noch einmal.', en: 'No further models right now. Try again later.' })}
      </p>
    );
  } else {
    content = (
      <>
        {shown.some((item) => item.price) && (
          <div class="model-list-head" aria-hidden="true">
            <span>{t({ de: 'Modell', en: 'Model' })}</span>
            <span>{t(INPUT)}</span>
            <span>{t(OUTPUT)}</span>
          </div>
        )}
        {shown.map((item) => (
          <ModelOption
            key={item.id}
            group={group}
            id={item.id}
            title={item.name}
            price={item.price}
            selected={item.id === selected}
            locked={locked}
            onPick={onChange}
            layout="row"
          />
        ))}
      </>
    );
  }

  return (
    <fieldset class="model-list-group">
      <legend>{label}</legend>
      {items && items.length > SEARCH_FROM && (
        <input
          class="model-search"
          type="search"
          aria-label={t({ de: 'Modell suchen', en: 'Find a model' })}
          placeholder={t({ de: 'Modell suchen', en: 'Find a model' })}
          value={query}
          onInput={(e) => setQuery(e.currentTarget.value)}
        />
      )}
      <div class="model-list" ref={box}>
        {content}
      </div>
      {note && <p class="field-hint">{note}</p>}
    </fieldset>
  );
}
