// The state behind the vault's entry dialog: the fields typed, their problems once saving was
// tried, and the save that names a taken name.
import type { TextPair, VaultEntry } from '@marn/contract';
import { useState } from 'preact/hooks';
import { useStore } from '../../core/store';
import { createEntry, updateEntry } from './vault-actions';
import { nameError, valueError } from './vault-texts';

export interface EntryForm {
  name: string;
  setName: (name: string) => void;
  value: string;
  setValue: (value: string) => void;
  /** Whether the value is shown in the clear while typed. */
  shown: boolean;
  setShown: (shown: boolean) => void;
  note: string;
  setNote: (note: string) => void;
  ask: boolean;
  setAsk: (ask: boolean) => void;
  botIds: string[];
  allow: (botId: string, on: boolean) => void;
  /** Whether saving was tried, so the problems show. */
  tried: boolean;
  saving: boolean;
  isNew: boolean;
  nameProblem: TextPair | undefined;
  valueProblem: TextPair | undefined;
  save: (event?: Event) => Promise<void>;
}

/** Opened for `entry`, changes it; opened for none, adds one. */
export function useEntryForm(entry: VaultEntry | undefined, onClose: () => void): EntryForm {
  const bots = useStore((s) => s.bots);
  const [name, setName] = useState(entry?.name ?? '');
  const [value, setValue] = useState('');
  const [shown, setShown] = useState(false);
  const [note, setNote] = useState(entry?.note ?? '');
  const [ask, setAsk] = useState(entry?.ask ?? true);
  const [botIds, setBotIds] = useState<string[]>(() => entry?.botIds ?? (bots.length === 1 ? [bots[0].id] : []));
  const [tried, setTried] = useState(false);
  const [taken, setTaken] = useState('');
  const [saving, setSaving] = useState(false);
  const isNew = !entry;
  const nameProblem = isNew ? nameError(name, taken) : undefined;
  const valueProblem = valueError(value, isNew);

  const save = async (event?: Event) => {
    event?.preventDefault();
    setTried(true);
    if (nameProblem || valueProblem) return;
    setSaving(true);
    if (entry) {
      if (await updateEntry(entry.id, { note: note.trim(), ask, botIds, ...(value && { value }) })) onClose();
    } else {
      const answer = await createEntry({ name, value, note: note.trim(), ask, botIds });
      if (answer === true) onClose();
      if (answer === 'name_taken') setTaken(name);
    }
    setSaving(false);
  };

  const allow = (botId: string, on: boolean) => setBotIds((ids) => (on ? [...ids, botId] : ids.filter((id) => id !== botId)));

  return { name, setName, value, setValue, shown, setShown, note, setNote, ask, setAsk, botIds, allow, tried, saving, isNew, nameProblem, valueProblem, save };
}
