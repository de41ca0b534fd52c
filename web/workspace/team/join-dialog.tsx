// Joining another workspace with an invite code.
import { INVITE_CODE_MAX } from '@marn/contract/limits';
import type { TextPair } from '@marn/contract';
import { useState } from 'preact/hooks';
import { ApiError } from '../../core/api';
import { useTranslate } from '../../core/i18n';
import { joinWorkspace } from '../../core/session';
import { errorText } from '../../core/toast';
import { Sheet } from '../../ui/sheet';
import { joinError, normalizedCode } from './team-texts';
import { FieldHint } from '../../ui/field-hint';

export function JoinDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslate();
  const [typed, setTyped] = useState('');
  const [error, setError] = useState<TextPair | null>(null);
  const [busy, setBusy] = useState(false);
  const code = normalizedCode(typed);

  const join = async (event?: Event) => {
    event?.preventDefault();
    if (!code || busy) return;
    setBusy(true);
    setError(null);
    try {
      await joinWorkspace(code);
      onClose();
    } catch (failure) {
      const known = joinError(failure instanceof ApiError ? failure.code : undefined);
      setError(known ?? errorText(failure, { de: 'Beitreten hat nicht geklappt.', en: 'Joining did not work.' }));
      setBusy(false);
    }
  };

  return (
    <Sheet
      title={t({ de: 'Mit Code beitreten', en: 'Join with a code' })}
      onClose={onClose}
      footer={
        <>
          <button type="button" class="button" onClick={onClose}>
            {t({ de: 'Abbrechen', en: 'Cancel' })}
          </button>
          <button type="submit" form="join-form" class="button primary" disabled={!code || busy}>
            {t({ de: 'Beitreten', en: 'Join' })}
          </button>
        </>
      }
    >
      <form id="join-form" onSubmit={(e) => void join(e)}>
        <div class="field">
          <label for="join-code">{t({ de: 'Einladungscode', en: 'Invite code' })}</label>
          <input
            id="join-code"
            type="text"
            maxLength={INVITE_CODE_MAX}
            placeholder="MARN-XXXX-XXXX-XXXX"
            autoComplete="off"
            spellcheck={false}
            aria-invalid={error ? true : undefined}
            aria-describedby="join-code-hint"
            value={typed}
            onInput={(e) => setTyped(e.currentTarget.value)}
          />
          <FieldHint id="join-code-hint" error={Boolean(error)}>
            {error ? t(error) : t({ de: 'Du bekommst ihn von jemandem aus dem Workspace.', en: 'You get it from someone in the workspace.' })}
          </FieldHint>
        </div>
        <p class="field-hint">
          {t({
            de: 'Deine bisherigen Workspaces bleiben. Du wechselst oben in der Seitenleiste zwischen ihnen.',
            en: 'Your current workspaces stay. You switch between them at the top of the sidebar.',
          })}
        </p>
      </form>
    </Sheet>
  );
}
