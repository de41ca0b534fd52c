// Creating an invite code: choose the role, get the code once, pass it on by hand.
import { Check, Copy } from 'lucide-preact';
import { useState } from 'preact/hooks';
import type { TextPair } from '@marn/contract';
import { roleLabel } from '../../core/format';
import { useTranslate } from '../../core/i18n';
import { errorText } from '../../core/toast';
import { Sheet } from '../../ui/sheet';
import { createInvite } from '../actions';
import { ROLE_DESCRIPTIONS } from './team-texts';
import { FieldHint } from '../../ui/field-hint';

export function InviteDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslate();
  const [role, setRole] = useState<'member' | 'admin'>('member');
  const [code, setCode] = useState('');
  const [error, setError] = useState<TextPair | null>(null);
  const [busy, setBusy] = useState(false);
  const [copied, setCopied] = useState(false);

  const create = async () => {
    setBusy(true);
    setError(null);
    try {
      setCode(await createInvite(role));
    } catch (failure) {
      setError(errorText(failure, { de: 'Kein Code erzeugt.', en: 'No code created.' }));
    }
    setBusy(false);
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(code);
      setCopied(true);
    } catch {
      // The clipboard refused; the code stays on screen to copy by hand.
    }
  };

  const footer = code ? (
    <button type="button" class="button primary" onClick={onClose}>
      {t({ de: 'Fertig', en: 'Done' })}
    </button>
  ) : (
    <>
      <button type="button" class="button" onClick={onClose}>
        {t({ de: 'Abbrechen', en: 'Cancel' })}
      </button>
      <button type="button" class="button primary" disabled={busy} onClick={() => void create()}>
        {t({ de: 'Code erzeugen', en: 'Create code' })}
      </button>
    </>
  );

  return (
    <Sheet title={t({ de: 'Menschen einladen', en: 'Invite people' })} onClose={onClose} footer={footer}>
      <div aria-live="polite">
        {code ? (
          <>
            <p>{t({ de: 'Gib diesen Code weiter. Er wird nur jetzt angezeigt.', en: 'Pass this code on. It is shown only now.' })}</p>
            <div class="team-code">
              <code>{code}</code>
              <button type="button" class="button" onClick={() => void copy()}>
                {copied ? <Check size={16} aria-hidden="true" /> : <Copy size={16} aria-hidden="true" />}{' '}
                {copied ? t({ de: 'Kopiert', en: 'Copied' }) : t({ de: 'Kopieren', en: 'Copy' })}
              </button>
            </div>
            <ol class="team-steps">
              <li>
                {t({
                  de: 'Die Person meldet sich bei Marn mit ihrem Ulvarion-Konto an oder legt eines an.',
                  en: 'The person signs in to Marn with their Ulvarion account or creates one.',
                })}
              </li>
              <li>
                {t({
                  de: 'Unter Team wählt sie „Mit Code beitreten“ und gibt den Code ein.',
                  en: 'Under Team they choose "Join with a code" and enter the code.',
                })}
              </li>
            </ol>
          </>
        ) : (
          <>
            <p class="field-hint">
              {t({
                de: 'Du bekommst einen Einladungscode, den du selbst weitergibst. Wer ihn hat, meldet sich mit einem Ulvarion-Konto bei Marn an und tritt mit dem Code bei. Er gilt sieben Tage und nur einmal.',
                en: 'You get an invite code that you pass on yourself. Whoever has it signs in to Marn with an Ulvarion account and joins with the code. It is valid for seven days and only once.',
              })}
            </p>
            <fieldset class="field ws-fieldset">
              <legend>{t({ de: 'Rolle', en: 'Role' })}</legend>
              <div class="ws-cards">
                {(['member', 'admin'] as const).map((value) => (
                  <label key={value} class="ws-card">
                    <input type="radio" name="invite-role" value={value} checked={role === value} onChange={() => setRole(value)} />
                    <strong>{t(roleLabel(value))}</strong>
                    <small>{t(ROLE_DESCRIPTIONS[value])}</small>
                  </label>
                ))}
              </div>
            </fieldset>
            {error && <FieldHint error>{t(error)}</FieldHint>}
          </>
        )}
      </div>
    </Sheet>
  );
}
