// The shape picker and the colour picker of a bot: radio groups of small buttons,
// moved through with the arrow keys.
import type { Shape } from '@marn/contract';
import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { Check } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { BotAvatar } from '../ui/avatar/avatar';
import { PALETTE, SHAPES } from '../ui/avatar/shapes';

interface Option {
  value: string;
  /** The accessible name and tooltip. */
  name: string;
  content: ComponentChildren;
  style?: Record<string, string>;
}

function RadioRow({
  label,
  options,
  value,
  onChange,
  kind,
}: {
  label: string;
  options: Option[];
  value: string;
  onChange: (value: string) => void;
  kind: string;
}) {
  const row = useRef<HTMLDivElement>(null);
  const chosenIndex = options.findIndex((o) => o.value === value);
  const move = (event: KeyboardEvent, index: number) => {
    const step = event.key === 'ArrowRight' || event.key === 'ArrowDown' ? 1 : event.key === 'ArrowLeft' || event.key === 'ArrowUp' ? -1 : 0;
    if (!step) return;
    event.preventDefault();
    const next = (index + step + options.length) % options.length;
    onChange(options[next].value);
    (row.current?.children[next] as HTMLElement | undefined)?.focus();
  };
  return (
    <div class={`bot-picker ${kind}`} role="radiogroup" aria-label={label} ref={row}>
      {options.map((option, index) => {
        const chosen = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={chosen}
            aria-label={option.name}
            title={option.name}
            tabIndex={chosen || (chosenIndex < 0 && index === 0) ? 0 : -1}
            style={option.style}
            onClick={() => onChange(option.value)}
            onKeyDown={(e) => move(e, index)}
          >
            {option.content}
          </button>
        );
      })}
    </div>
  );
}

export function ShapePicker({ shape, color, onChange }: { shape: Shape; color: string; onChange: (shape: Shape) => void }) {
  const { t } = useTranslate();
  const options = SHAPES.map((s) => ({
    value: s.name,
    name: t(s.label),
    content: (
      <span aria-hidden="true">
        <BotAvatar bot={{ shape: s.name, color, name: t(s.label), status: 'idle' }} size={34} />
      </span>
    ),
  }));
  const choose = (value: string) => {
    const chosen = SHAPES.find((s) => s.name === value);
    if (chosen) onChange(chosen.name);
  };
  return <RadioRow label={t({ de: 'Gestalt', en: 'Shape' })} options={options} value={shape} onChange={choose} kind="shapes" />;
}

export function ColorPicker({ color, onChange }: { color: string; onChange: (color: string) => void }) {
  const { t } = useTranslate();
  const options = PALETTE.map((c) => ({
    value: c.value,
    name: t(c.label) || c.value,
    style: { background: c.value },
    content: c.value === color ? <Check size={16} color="#0b0a09" strokeWidth={3} aria-hidden="true" /> : null,
  }));
  return <RadioRow label={t({ de: 'Farbe', en: 'Colour' })} options={options} value={color} onChange={onChange} kind="colors" />;
}
