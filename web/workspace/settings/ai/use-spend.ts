// The state behind the month's spend: the report, reloaded as the spend moves, and the limit being typed.
import type { SpendReport } from '@marn/contract';
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import { money } from '../../../core/format';
import { useTranslate } from '../../../core/i18n';
import { useStore } from '../../../core/store';
import { showToast } from '../../../core/toast';
import { updateWorkspace } from '../../actions';
import { loadSpend } from '../ai-actions';
import { limitField, parseLimit } from '../ai-texts';

export interface SpendState {
  /** Null until the first report has come. */
  report: SpendReport | null;
  limit: string;
  setLimit: (limit: string) => void;
  saving: boolean;
  /** Whether the limit typed reads as an amount (or none). */
  valid: boolean;
  /** Whether the limit typed is valid and differs from the one saved. */
  changed: boolean;
  /** Saves the limit typed, when it changed. */
  submit: () => void;
  saveLimit: (value: number | null) => Promise<void>;
}

export function useSpend(): SpendState {
  const { lang } = useTranslate();
  const summary = useStore((s) => s.spend);
  const [report, setReport] = useState<SpendReport | null>(null);
  const [limit, setLimit] = useState('');
  const [saving, setSaving] = useState(false);
  const fetchReport = async () => {
    const next = await loadSpend();
    if (next) setReport(next);
    return next;
  };
  useEffect(() => {
    void fetchReport();
  }, [summary?.eur, summary?.limitEur, lang]);
  useLayoutEffect(() => setLimit(limitField(report?.limitEur ?? null, lang)), [report?.limitEur, lang]);
  const parsed = parseLimit(limit);
  const valid = parsed !== undefined;
  const changed = valid && parsed !== report?.limitEur;
  const saveLimit = async (value: number | null) => {
    setSaving(true);
    if (await updateWorkspace({ aiLimitEur: value })) {
      showToast(
        value === null
          ? { de: 'Limit aufgehoben.', en: 'Limit removed.' }
          : { de: `Limit gespeichert: ${money(value, 'de')} im Monat.`, en: `Limit saved: ${money(value, 'en')} a month.` },
      );
      if ((await fetchReport()) && value === null) setLimit('');
    }
    setSaving(false);
  };
  const submit = () => {
    if (changed && !saving) void saveLimit(parsed ?? null);
  };
  return { report, limit, setLimit, saving, valid, changed, submit, saveLimit };
}
