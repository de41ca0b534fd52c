// One integration in a side sheet: its state, a connection test, its permission level and its actions.
import type { Integration, IntegrationAction, IntegrationPermissions, PermissionPreset, TextPair } from '@marn/contract';
import { Loader } from 'lucide-preact';
import { useEffect, useState } from 'preact/hooks';
import { ApiError, required } from '../../core/api';
import { deleteIntegration, getIntegrationActions, getIntegrationPermissions, postIntegrationTest, putIntegrationPermissions } from '../../core/endpoints';
import { useTranslate } from '../../core/i18n';
import { errorText, showToast } from '../../core/toast';
import { Choices } from '../../ui/choices';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { Sheet } from '../../ui/sheet';
import { ACCESS_GROUPS, groupCount, lastUsedText, LEVELS, matchingActions, SEARCH_ABOVE } from './integration-texts';
import { FieldHint } from '../../ui/field-hint';

type Loaded<T> = { state: 'loading' } | { state: 'ready'; value: T } | { state: 'error'; failure: unknown };

function Actions({ actions, reload }: { actions: Loaded<{ actions: IntegrationAction[]; unavailable: boolean }>; reload: () => void }) {
  const { t } = useTranslate();
  const [query, setQuery] = useState('');
  if (actions.state === 'loading') return <div class="ws-placeholder" aria-busy="true" />;
  if (actions.state === 'error') {
    if (actions.failure instanceof ApiError && actions.failure.code === 'hub_outdated') {
      return (
        <p class="field-hint">
          {t({
            de: 'Die einzelnen Aktionen zeigt Ulvarion ab der nächsten Version. Deine Agenten nutzen die Integration weiter wie eingerichtet.',
            en: 'Ulvarion shows the single actions from its next version on. Your agents keep using the integration as set up.',
          })}
        </p>
      );
    }
    return (
      <FieldHint error>
        {t(errorText(actions.failure, { de: 'Die Aktionen sind nicht geladen.', en: 'The actions did not load.' }))}{' '}
        <button type="button" class="button small" onClick={reload}>
          {t({ de: 'Erneut laden', en: 'Load again' })}
        </button>
      </FieldHint>
    );
  }
  const all = actions.value.actions;
  if (actions.value.unavailable || all.length === 0) {
    return (
      <p class="field-hint">
        {t({ de: 'Ulvarion nennt für diese Integration keine einzelnen Aktionen.', en: 'Ulvarion lists no single actions for this integration.' })}
      </p>
    );
  }
  const shown = matchingActions(all, query);
  return (
    <>
      {all.length > SEARCH_ABOVE && (
        <div class="field">
          <input
            type="search"
            aria-label={t({ de: 'Aktion suchen', en: 'Find an action' })}
            placeholder={t({ de: 'Aktion suchen', en: 'Find an action' })}
            value={query}
            onInput={(e) => setQuery(e.currentTarget.value)}
          />
        </div>
      )}
      {shown.length === 0 && <p class="field-hint">{t({ de: 'Keine Aktion passt zur Suche.', en: 'No action matches the search.' })}</p>}
      {ACCESS_GROUPS.map(({ access, title, hint }) => {
        const group = shown.filter((a) => a.access === access);
        if (group.length === 0) return null;
        const blocked = group.every((a) => !a.permitted);
        return (
          <div key={access} class="integration-group">
            <h4>
              {t(title)} <small>{t(groupCount(group))}</small>
            </h4>
            <p class="field-hint">{blocked ? t({ de: 'Gesperrt durch die Rechte oben.', en: 'Blocked by the permissions above.' }) : t(hint)}</p>
            <ul class="integration-actions">
              {group.map((a) => (
                <li key={a.name} class={a.permitted ? undefined : 'blocked'}>
                  <span>
                    {a.title}
                    {!a.permitted && <span class="ws-badge">{t({ de: 'gesperrt', en: 'blocked' })}</span>}
                  </span>
                  {a.description && <small>{a.description}</small>}
                </li>
              ))}
            </ul>
          </div>
        );
      })}
    </>
  );
}

export function IntegrationDetail(props: { integration: Integration; write: boolean; onClose: () => void; onDeleted: () => void }) {
  const { integration, write, onClose, onDeleted } = props;
  const { t } = useTranslate();
  const [actions, setActions] = useState<Loaded<{ actions: IntegrationAction[]; unavailable: boolean }>>({ state: 'loading' });
  const [permissions, setPermissions] = useState<Loaded<IntegrationPermissions | null>>({ state: 'loading' });
  const [running, setRunning] = useState<'preset' | 'test' | 'delete' | null>(null);
  const [result, setResult] = useState<{ ok: boolean; message: string } | null>(null);
  const [deleting, setDeleting] = useState(false);

  const loadActions = () => {
    setActions({ state: 'loading' });
    getIntegrationActions(integration.id).then(
      (answer) => setActions({ state: 'ready', value: required(answer) }),
      (failure) => setActions({ state: 'error', failure }),
    );
  };
  useEffect(() => {
    loadActions();
    getIntegrationPermissions(integration.id).then(
      (answer) => setPermissions({ state: 'ready', value: required(answer).permissions }),
      (failure) => setPermissions({ state: 'error', failure }),
    );
  }, []);

  const readOnly: TextPair = { de: 'Deine Ulvarion-Verbindung darf nur lesen.', en: 'Your Ulvarion connection may only read.' };
  const locked = !write || running !== null;
  const level = (preset: string) => LEVELS.find((l) => l.preset === preset);

  const test = async () => {
    setResult(null);
    setRunning('test');
    try {
      setResult(required(await postIntegrationTest(integration.id)));
    } catch (failure) {
      showToast(errorText(failure, { de: 'Der Test lief nicht.', en: 'The test did not run.' }));
    }
    setRunning(null);
  };
  const choose = async (preset: PermissionPreset) => {
    setRunning('preset');
    try {
      const answer = required(await putIntegrationPermissions(integration.id, preset));
      setPermissions({ state: 'ready', value: answer.permissions });
      const label = level(preset)!.label;
      showToast({ de: `${integration.name}: ${label.de}.`, en: `${integration.name}: ${label.en}.` });
      loadActions();
    } catch (failure) {
      showToast(errorText(failure, { de: 'Die Rechte sind nicht gespeichert.', en: 'The permissions were not saved.' }));
    }
    setRunning(null);
  };
  const remove = async () => {
    setRunning('delete');
    try {
      await deleteIntegration(integration.id);
      showToast({ de: `${integration.name} ist gelöscht.`, en: `${integration.name} is deleted.` });
      onDeleted();
    } catch (failure) {
      showToast(errorText(failure, { de: 'Die Integration ist nicht gelöscht.', en: 'The integration was not deleted.' }));
      setRunning(null);
    }
  };

  const head = [
    integration.typeName !== integration.name ? integration.typeName : null,
    integration.isActive ? t({ de: 'aktiv', en: 'active' }) : t({ de: 'pausiert', en: 'paused' }),
    t(lastUsedText(integration.lastUsedAt)),
  ].filter(Boolean);
  const perms = permissions.state === 'ready' ? permissions.value : null;
  const offered = perms ? LEVELS.filter((l) => !perms.presets[l.preset]?.disabled) : [];
  const custom = perms && !level(perms.preset);

  return (
    <Sheet
      title={integration.name}
      width={560}
      onClose={onClose}
      footer={
        <>
          <button type="button" class="button" disabled={locked} title={write ? undefined : t(readOnly)} onClick={() => setDeleting(true)}>
            {t({ de: 'Löschen', en: 'Delete' })}
          </button>
          <button type="button" class="button primary" disabled={locked} title={write ? undefined : t(readOnly)} onClick={() => void test()}>
            {running === 'test' && <Loader size={14} class="spinner" aria-hidden="true" />} {t({ de: 'Verbindung testen', en: 'Test connection' })}
          </button>
        </>
      }
    >
      <p class="field-hint">{head.join(' · ')}</p>
      {!integration.isActive && (
        <p class="field-hint">
          {t({
            de: 'Pausiert: Bots und Agenten nutzen sie erst wieder, wenn du sie in Ulvarion einschaltest.',
            en: 'Paused: bots and agents use it again once you switch it on in Ulvarion.',
          })}
        </p>
      )}
      <div aria-live="polite">
        {result && (
          <p class={result.ok ? 'integration-result ok' : 'integration-result fail'}>
            {result.ok
              ? t({ de: 'Die Verbindung steht.', en: 'The connection works.' })
              : t({ de: 'Die Verbindung klappt nicht.', en: 'The connection fails.' })}
            {result.message ? ` ${result.message}` : ''}
          </p>
        )}
      </div>
      <section class="integration-section" aria-labelledby="integration-permissions">
        <h3 id="integration-permissions">{t({ de: 'Was Bots und Agenten hier dürfen', en: 'What bots and agents may do here' })}</h3>
        {permissions.state === 'loading' && <div class="ws-placeholder" aria-busy="true" />}
        {permissions.state === 'error' && (
          <FieldHint error>
            {t({
              de: 'Die Rechte sind nicht geladen. Schließe und öffne die Integration, um es noch einmal zu versuchen.',
              en: 'The permissions did not load. Close and open the integration to try again.',
            })}
          </FieldHint>
        )}
        {permissions.state === 'ready' && !perms && (
          <p class="field-hint">
            {t({
              de: 'Für diese Art von Integration legt Ulvarion keine einzelnen Rechte fest: Agenten nutzen alle ihre Aktionen. Ändern dürfen Bots trotzdem nur mit deiner Freigabe.',
              en: 'Ulvarion sets no separate permissions for this kind of integration: agents use all of its actions. Bots still only change things with your approval.',
            })}
          </p>
        )}
        {perms && (
          <>
            {perms.invalid && (
              <FieldHint error>
                {t({
                  de: 'Diese Rechte sind beschädigt, deshalb ist gerade keine Aktion erlaubt. Wähle eine Stufe, um sie neu zu setzen.',
                  en: 'These permissions are damaged, so no action is allowed right now. Choose a level to set them again.',
                })}
              </FieldHint>
            )}
            <div class={locked ? 'integration-levels locked' : 'integration-levels'} inert={locked || undefined}>
              <Choices<string>
                label={t({ de: 'Rechte für diese Integration', en: 'Permissions for this integration' })}
                value={custom ? '' : perms.preset}
                // Damaged permissions are set again even by the level they claim.
                onChange={(value) => {
                  const chosen = level(value);
                  if (chosen && (value !== perms.preset || perms.invalid)) void choose(chosen.preset);
                }}
                choices={offered.map((l) => ({ value: l.preset, label: t(l.label) }))}
              />
              {running === 'preset' && <Loader size={14} class="spinner" role="img" aria-label={t({ de: 'Speichert', en: 'Saving' })} />}
            </div>
            <p class="field-hint">
              {custom ? `${t({ de: 'Eigene Auswahl aus Ulvarion.', en: 'A custom selection from Ulvarion.' })} ` : ''}
              {t({
                de: `${perms.allowed} von ${perms.total} Aktionen erlaubt. Das gilt auch für deine Agenten in Ulvarion.`,
                en: `${perms.allowed} of ${perms.total} actions allowed. This also applies to your agents in Ulvarion.`,
              })}
            </p>
          </>
        )}
      </section>
      <section class="integration-section" aria-labelledby="integration-actions">
        <h3 id="integration-actions">
          {t({ de: 'Aktionen', en: 'Actions' })}
          {actions.state === 'ready' && actions.value.actions.length > 0 && <small> {actions.value.actions.length}</small>}
        </h3>
        <Actions actions={actions} reload={loadActions} />
      </section>
      {deleting && (
        <ConfirmDialog
          title={t({ de: `${integration.name} löschen?`, en: `Delete ${integration.name}?` })}
          text={t({
            de: 'Die Integration wird in Ulvarion gelöscht. Agenten und Bots, die sie nutzen, können das danach nicht mehr. Rückgängig machen lässt sich das nicht; neu verbinden kannst du sie in Ulvarion.',
            en: 'The integration is deleted in Ulvarion. Agents and bots that use it can no longer do so. This cannot be undone; you can connect it again in Ulvarion.',
          })}
          confirmLabel={t({ de: 'Integration löschen', en: 'Delete integration' })}
          onConfirm={() => void remove()}
          onClose={() => setDeleting(false)}
        />
      )}
    </Sheet>
  );
}
