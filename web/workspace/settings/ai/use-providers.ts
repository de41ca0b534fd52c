// The state behind the further providers: the provider chosen, its key and address being checked,
// and the removal asked for.
import type { TextPair } from '@marn/contract';
import { useState } from 'preact/hooks';
import { useTranslate } from '../../../core/i18n';
import { PROVIDERS, providerName } from '../../../core/models';
import { useStore } from '../../../core/store';
import { showToast } from '../../../core/toast';
import { removeKey, saveKey } from '../ai-actions';
import { keyErrorText } from '../ai-texts';
import { codeOf, NOT_REMOVED } from './key-words';

export interface ProvidersState {
  /** The providers without a key yet, and the one the form is for. */
  open: typeof PROVIDERS;
  provider: (typeof PROVIDERS)[number] | undefined;
  custom: boolean;
  choose: (id: string) => void;
  key: string;
  setKey: (key: string) => void;
  baseUrl: string;
  setBaseUrl: (url: string) => void;
  saving: boolean;
  error: { text: TextPair; field: 'key' | 'url' } | null;
  /** The provider whose removal is waiting for the person's yes. */
  removing: string | null;
  setRemoving: (id: string | null) => void;
  save: (event: Event) => Promise<void>;
  remove: (id: string) => Promise<void>;
}

export function useProviders(): ProvidersState {
  const { lang } = useTranslate();
  const keys = useStore((s) => s.keys);
  const open = PROVIDERS.filter((p) => !keys.some((k) => k.provider === p.id));
  const [chosen, setChosen] = useState('');
  const [key, setKey] = useState('');
  const [baseUrl, setBaseUrl] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<ProvidersState['error']>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const provider = open.find((p) => p.id === chosen) ?? open[0];
  const custom = provider?.id === 'custom';
  const count = new Intl.NumberFormat(lang === 'de' ? 'de-DE' : 'en-GB');

  const save = async (event: Event) => {
    event.preventDefault();
    if (!provider || !key.trim() || (custom && !baseUrl.trim()) || saving) return;
    setSaving(true);
    setError(null);
    try {
      const saved = await saveKey(provider.id, key.trim(), custom ? baseUrl.trim() : undefined);
      setKey('');
      setBaseUrl('');
      const name = provider.name;
      const n = count.format(saved.models.length);
      showToast({
        de: `${name.de} geprüft: ${n} Modelle. Wähle eins im Steckbrief eines Bots.`,
        en: `${name.en} checked: ${n} models. Pick one in a bot's profile.`,
      });
    } catch (failure) {
      const code = codeOf(failure);
      setError({ text: keyErrorText(code, false), field: code === 'invalid_base_url' ? 'url' : 'key' });
    }
    setSaving(false);
  };
  const remove = async (id: string) => {
    const name = providerName(id, 'de');
    try {
      await removeKey(id);
      showToast({ de: `Schlüssel für ${name} entfernt.`, en: `Key for ${providerName(id, 'en')} removed.` });
    } catch {
      showToast(NOT_REMOVED);
    }
  };
  const choose = (id: string) => {
    setChosen(id);
    setError(null);
  };
  return { open, provider, custom, choose, key, setKey, baseUrl, setBaseUrl, saving, error, removing, setRemoving, save, remove };
}
