// The state behind the Claude key section: the key being typed, its check and the removal asked for.
import type { TextPair } from '@marn/contract';
import { useState } from 'preact/hooks';
import { showToast } from '../../../core/toast';
import { removeKey, saveKey } from '../ai-actions';
import { keyErrorText } from '../ai-texts';
import { codeOf, NOT_REMOVED } from './key-words';

export interface ClaudeKeyState {
  key: string;
  setKey: (key: string) => void;
  saving: boolean;
  error: TextPair | null;
  /** Whether the removal is waiting for the person's yes. */
  removing: boolean;
  setRemoving: (removing: boolean) => void;
  save: (event: Event) => Promise<void>;
  remove: () => Promise<void>;
}

export function useClaudeKey(): ClaudeKeyState {
  const [key, setKey] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<TextPair | null>(null);
  const [removing, setRemoving] = useState(false);
  const save = async (event: Event) => {
    event.preventDefault();
    if (!key.trim() || saving) return;
    setSaving(true);
    setError(null);
    try {
      await saveKey('anthropic', key.trim());
      setKey('');
      showToast({ de: 'Schlüssel geprüft und gespeichert. Deine Claude-Bots legen jetzt los.', en: 'Key checked and saved. Your Claude bots can start now.' });
    } catch (failure) {
      setError(keyErrorText(codeOf(failure), true));
    }
    setSaving(false);
  };
  const remove = async () => {
    try {
      await removeKey('anthropic');
      showToast({
        de: 'Schlüssel entfernt. Deine Claude-Bots antworten erst wieder mit einem neuen.',
        en: 'Key removed. Your Claude bots answer again once there is a new one.',
      });
    } catch {
      showToast(NOT_REMOVED);
    }
  };
  return { key, setKey, saving, error, removing, setRemoving, save, remove };
}
