// The state behind a bot's phone tab: the person's numbers, the one chosen, and the change that
// runs with its failure, kept apart from the view that draws them.
import type { PhoneNumber, TextPair } from '@marn/contract';
import { useEffect, useState } from 'preact/hooks';
import { useTranslate } from '../core/i18n';
import { errorText } from '../core/toast';
import { loadNumbers } from './keep-actions';

export type PhoneChange = 'give' | 'inbound' | 'switch' | 'remove';

/** The first number that can place calls. */
const firstCaller = (numbers: PhoneNumber[]) => numbers.find((n) => n.outbound)?.id;

export interface PhoneState {
  /** The person's numbers; null while loading or when they are not the number's owner. */
  numbers: PhoneNumber[] | null;
  selected: number | undefined;
  select: (id: number) => void;
  busy: PhoneChange | null;
  error: string | null;
  /** Runs one change: marks it busy and keeps its failure to show inline. */
  run: (change: PhoneChange, fallback: TextPair, request: () => Promise<void>) => Promise<void>;
}

/** Loads the person's numbers when they own the bot's number (or it has none). */
export function usePhone(botId: string, own: boolean): PhoneState {
  const { t } = useTranslate();
  const [numbers, setNumbers] = useState<PhoneNumber[] | null>(null);
  const [selected, select] = useState<number | undefined>(undefined);
  const [busy, setBusy] = useState<PhoneChange | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!own) return;
    let current = true;
    setNumbers(null);
    loadNumbers().then(
      (loaded) => {
        if (!current) return;
        setNumbers(loaded);
        select((chosen) => chosen ?? firstCaller(loaded));
      },
      (failure) => current && setError(t(errorText(failure, { de: 'Deine Nummern ließen sich nicht laden.', en: 'Your numbers could not be loaded.' }))),
    );
    return () => {
      current = false;
    };
  }, [botId, own]);

  const run = async (change: PhoneChange, fallback: TextPair, request: () => Promise<void>) => {
    setBusy(change);
    setError(null);
    try {
      await request();
    } catch (failure) {
      setError(t(errorText(failure, fallback)));
    }
    setBusy(null);
  };

  return { numbers, selected, select, busy, error, run };
}
