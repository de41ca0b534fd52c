// What a person sets for themselves and for the current workspace.
import { WORKSPACE_NAME_MAX } from '@marn/contract/limits';
import type { ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useState } from 'preact/hooks';
import type { Lang } from '@marn/contract';
import { useTranslate, setLang, setTheme } from '../../core/i18n';
import { setNotifications } from '../../core/notify';
import { useLocation } from '../../core/router';
import { isAdmin } from '../../core/selectors';
import { signOut } from '../../core/session';
import { useStore } from '../../core/store';
import type { Theme } from '../../core/types';
import { showToast } from '../../core/toast';
import { Choices } from '../../ui/choices';
import { allowBots, updateWorkspace } from '../actions';
import { AiSections } from './ai-sections';
import { Switch } from '../../ui/switch';
import { timeZoneOptions, workspaceZone, zoneLabel } from './time-zones';
import '../workspace.css';
import './settings.css';

const SCROLL_AGAIN_MS = 300;

export function SettingRow(props: { id?: string; label: ComponentChildren; hint?: ComponentChildren; hintId?: string; children: ComponentChildren }) {
  return (
    <div class="ws-setting">
      <div class="ws-setting-text">
        <span id={props.id}>{props.label}</span>
        {props.hint && (
          <small class="field-hint" id={props.hintId}>
            {props.hint}
          </small>
        )}
      </div>
      <div class="ws-setting-control">{props.children}</div>
    </div>
  );
}

function Appearance() {
  const { t, lang } = useTranslate();
  const theme = useStore((s) => s.theme);
  const notifications = useStore((s) => s.notifications);
  const notifyLabel = t({ de: 'Benachrichtigungen', en: 'Notifications' });
  return (
    <section class="ws-section" aria-labelledby="settings-look">
      <h2 id="settings-look">{t({ de: 'Darstellung', en: 'Appearance' })}</h2>
      <SettingRow label={t({ de: 'Hell oder dunkel', en: 'Light or dark' })}>
        <Choices<Theme>
          label={t({ de: 'Hell oder dunkel', en: 'Light or dark' })}
          value={theme}
          onChange={setTheme}
          choices={[
            { value: 'system', label: t({ de: 'Wie das System', en: 'System' }) },
            { value: 'light', label: t({ de: 'Hell', en: 'Light' }) },
            { value: 'dark', label: t({ de: 'Dunkel', en: 'Dark' }) },
          ]}
        />
      </SettingRow>
      <SettingRow label={t({ de: 'Sprache', en: 'Language' })}>
        <Choices<Lang>
          label={t({ de: 'Sprache', en: 'Language' })}
          value={lang}
          onChange={setLang}
          choices={[
            { value: 'de', label: 'Deutsch' },
            { value: 'en', label: 'English' },
          ]}
        />
      </SettingRow>
      <SettingRow
        label={notifyLabel}
        hintId="settings-notify-hint"
        hint={t({
          de: 'Eine Meldung des Systems, sobald eine Freigabe auf dich wartet und die App nicht im Vordergrund ist. Gilt für dieses Gerät.',
          en: 'A system notification as soon as an approval waits for you and the app is not in front. For this device.',
        })}
      >
        <Switch label={notifyLabel} describedBy="settings-notify-hint" checked={notifications} onChange={(on) => void setNotifications(on)} />
      </SettingRow>
    </section>
  );
}

function WorkspaceSettings() {
  const { t } = useTranslate();
  const workspace = useStore((s) => s.workspace);
  const admin = useStore(isAdmin);
  const current = workspace?.name ?? '';
  const [name, setName] = useState(current);
  const [saving, setSaving] = useState(false);
  const zone = workspaceZone(workspace?.timeZone);
  const zones = useMemo(() => timeZoneOptions(zone), [zone]);
  // The field follows the stored name when it changes elsewhere.
  useEffect(() => setName(current), [current]);

  const saveName = async () => {
    setSaving(true);
    if (await updateWorkspace({ name: name.trim() })) showToast({ de: 'Name gespeichert.', en: 'Name saved.' });
    setSaving(false);
  };
  const saveZone = async (select: HTMLSelectElement) => {
    if (await updateWorkspace({ timeZone: select.value })) {
      showToast({ de: 'Zeitzone gespeichert. Routinen laufen ab jetzt danach.', en: 'Time zone saved. Routines follow it from now on.' });
    } else {
      // The stored zone did not change, so no redraw would put the refused choice back.
      select.value = zone;
    }
  };

  return (
    <section class="ws-section" aria-labelledby="settings-workspace">
      <h2 id="settings-workspace">Workspace</h2>
      <SettingRow
        label={<label for="settings-name">Name</label>}
        hint={admin ? undefined : t({ de: 'Ändern können Inhaber und Admins.', en: 'Owners and admins can change it.' })}
      >
        <input
          id="settings-name"
          type="text"
          maxLength={WORKSPACE_NAME_MAX}
          aria-label={t({ de: 'Name des Workspaces', en: 'Workspace name' })}
          disabled={!admin}
          value={name}
          onInput={(e) => setName(e.currentTarget.value)}
        />
        {admin && (
          <button type="button" class="button" disabled={!name.trim() || name.trim() === current || saving} onClick={() => void saveName()}>
            {t({ de: 'Speichern', en: 'Save' })}
          </button>
        )}
      </SettingRow>
      <SettingRow
        label={<label for="settings-zone">{t({ de: 'Zeitzone', en: 'Time zone' })}</label>}
        hint={t({ de: 'Routinen laufen zu den Zeiten in dieser Zeitzone.', en: 'Routines run at the times in this time zone.' })}
      >
        <select id="settings-zone" disabled={!admin} value={zone} onChange={(e) => void saveZone(e.currentTarget)}>
          {zones.map((z) => (
            <option key={z} value={z}>
              {zoneLabel(z)}
            </option>
          ))}
        </select>
      </SettingRow>
    </section>
  );
}

function Account() {
  const { t } = useTranslate();
  const me = useStore((s) => s.people.find((p) => p.id === s.me));
  const botsUseHub = useStore((s) => s.botsUseHub);
  const hubWrite = useStore((s) => s.hubWrite);
  const email = me?.email;
  const allowLabel = t({ de: 'Bots dürfen dein Ulvarion-Konto nutzen', en: 'Bots may use your Ulvarion account' });
  return (
    <section class="ws-section" aria-labelledby="settings-account">
      <h2 id="settings-account">{t({ de: 'Konto', en: 'Account' })}</h2>
      <SettingRow
        label={me?.name ?? ''}
        hint={t({
          de: `Angemeldet mit Ulvarion${email ? ` als ${email}` : ''}. Telefonie und Nummern laufen über dieses Ulvarion-Konto.`,
          en: `Signed in with Ulvarion${email ? ` as ${email}` : ''}. Telephony and numbers run through this Ulvarion account.`,
        })}
      >
        <button type="button" class="button" onClick={() => void signOut()}>
          {t({ de: 'Abmelden', en: 'Sign out' })}
        </button>
      </SettingRow>
      <SettingRow
        label={allowLabel}
        hintId="settings-allow-hint"
        hint={
          t({
            de: 'Fragst du einen Bot, sieht er in deinem Konto nach: Anrufe, Agenten, Chatbots, Nummern, Integrationen, Guthaben. Ändern darf er dort nur, was du im Chat freigibst. Was er liest, geht wie jede Nachricht über euren Schlüssel an das KI-Modell des Bots.',
            en: "When you ask a bot, it looks into your account: calls, agents, chatbots, numbers, integrations, balance. It only changes what you approve in the chat. What it reads goes to the bot's AI model through your key, like every message.",
          }) +
          (botsUseHub && !hubWrite
            ? t({ de: ' Deine Verbindung darf nur lesen, Änderungen sind damit aus.', en: ' Your connection may only read, so changes are off.' })
            : '')
        }
      >
        <Switch label={allowLabel} describedBy="settings-allow-hint" checked={botsUseHub} onChange={(on) => void allowBots(on)} />
      </SettingRow>
    </section>
  );
}

/** Scrolls the fragment's element to the top at once and again once the sections above it have grown. */
function useFragmentScroll(hash: string): void {
  useLayoutEffect(() => {
    const id = decodeURIComponent(hash.slice(1));
    if (!id) return;
    const scroll = () => document.getElementById(id)?.scrollIntoView({ block: 'start' });
    scroll();
    const timer = setTimeout(scroll, SCROLL_AGAIN_MS);
    return () => clearTimeout(timer);
  }, [hash]);
}

export function SettingsPage() {
  const { t } = useTranslate();
  const { hash } = useLocation();
  const name = useStore((s) => s.workspace?.name ?? '');
  useFragmentScroll(hash);
  return (
    <div class="page-content ws-page">
      <header class="ws-head">
        <div class="ws-head-text">
          <h1 class="page-title">{t({ de: 'Einstellungen', en: 'Settings' })}</h1>
          <p class="ws-subtitle">{t({ de: `Für dich und den Workspace ${name}.`, en: `For you and the ${name} workspace.` })}</p>
        </div>
      </header>
      <Appearance />
      <WorkspaceSettings />
      <AiSections />
      <Account />
    </div>
  );
}
