// One table of the month's spend, and how a model is named in it.
import type { SpendReport, TextPair } from '@marn/contract';
import { money } from '../../../core/format';
import { useTranslate } from '../../../core/i18n';
import { modelLabel } from '../../../core/models';
import { spendModelId } from '../ai-texts';

export function SpendRows({ title, rows }: { title: TextPair; rows: { key: string; label: string; eur: number | null; tokens: number }[] }) {
  const { t, lang } = useTranslate();
  const tokens = new Intl.NumberFormat(lang === 'de' ? 'de-DE' : 'en-GB');
  return (
    <div>
      <h4>{t(title)}</h4>
      <ul class="ai-table">
        {rows.slice(0, 8).map((row) => (
          <li key={row.key}>
            <span>{row.label}</span>
            <span>{row.eur === null ? t({ de: `${tokens.format(row.tokens)} Tokens`, en: `${tokens.format(row.tokens)} tokens` }) : money(row.eur, lang)}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function spendModelLabel(row: SpendReport['models'][number], lang: 'de' | 'en'): string {
  if (row.provider === 'ulvarion' && row.name) return lang === 'de' ? `${row.name} über Ulvarion` : `${row.name} via Ulvarion`;
  return modelLabel(spendModelId(row), lang);
}
