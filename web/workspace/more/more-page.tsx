// The narrow layout's overflow page: who is signed in, the workspaces, the pages without a
// tab of their own, look, language and sign-out.
import type { Lang, TextPair } from '@marn/contract';
import { Check, ChevronRight, Globe, KeyRound, Monitor, Moon, Plug, Repeat, Settings, Sun, Users } from 'lucide-preact';
import { roleLabel } from '../../core/format';
import { setLang, setTheme, useTranslate } from '../../core/i18n';
import { navigate } from '../../core/router';
import { signOut, switchWorkspace } from '../../core/session';
import { useStore } from '../../core/store';
import type { Theme } from '../../core/types';
import { Choices } from '../../ui/choices';
import { Link } from '../../ui/link';
import { activeRoutines, onlineComputers, peopleCount, vaultEntries } from './more-texts';
import '../workspace.css';
import './more.css';

function MoreLinks() {
  const { t } = useTranslate();
  const routines = useStore((s) => s.routines.filter((r) => r.enabled).length);
  const online = useStore((s) => s.computers.filter((c) => c.status === 'online').length);
  const vault = useStore((s) => s.vault.length);
  const people = useStore((s) => s.people.length);
  const links: { href: string; label: TextPair; hint: TextPair; Icon: typeof Repeat }[] = [
    { href: '/routines', label: { de: 'Routinen', en: 'Routines' }, hint: activeRoutines(routines), Icon: Repeat },
    { href: '/computers', label: { de: 'Rechner', en: 'Computers' }, hint: onlineComputers(online), Icon: Monitor },
    {
      href: '/integrations',
      label: { de: 'Integrationen', en: 'Integrations' },
      hint: { de: 'Dienste aus Ulvarion', en: 'Services from Ulvarion' },
      Icon: Plug,
    },
    { href: '/vault', label: { de: 'Tresor', en: 'Vault' }, hint: vaultEntries(vault), Icon: KeyRound },
    { href: '/team', label: { de: 'Team', en: 'Team' }, hint: peopleCount(people), Icon: Users },
    {
      href: '/settings',
      label: { de: 'Einstellungen', en: 'Settings' },
      hint: { de: 'Workspace, KI-Schlüssel und Kosten, Konto', en: 'Workspace, AI keys and spend, account' },
      Icon: Settings,
    },
  ];
  return (
    <ul class="ws-rows more-links">
      {links.map(({ href, label, hint, Icon }) => (
        <li key={href}>
          <Link href={href} class="ws-row more-link">
            <span class="ws-icon" aria-hidden="true">
              <Icon size={18} />
            </span>
            <span class="ws-row-text">
              <strong>{t(label)}</strong>
              <small>{t(hint)}</small>
            </span>
            <ChevronRight size={18} aria-hidden="true" />
          </Link>
        </li>
      ))}
    </ul>
  );
}

function Workspaces() {
  const { t } = useTranslate();
  const workspaces = useStore((s) => s.workspaces);
  const current = useStore((s) => s.workspace?.id);
  if (workspaces.length < 2) return null;
  return (
    <section class="ws-section" aria-labelledby="more-workspaces">
      <h2 id="more-workspaces">Workspaces</h2>
      <ul class="ws-rows">
        {workspaces.map((w) => (
          <li key={w.id}>
            <button
              type="button"
              class="ws-row more-link"
              aria-current={w.id === current ? 'true' : undefined}
              onClick={() => {
                if (w.id === current) return;
                switchWorkspace(w.id);
                navigate('/');
              }}
            >
              <span class="workspace-badge" aria-hidden="true">
                {w.name ? w.name[0].toUpperCase() : '·'}
              </span>
              <span class="ws-row-text">
                <strong>{w.name}</strong>
                <small>{t(roleLabel(w.role))}</small>
              </span>
              {w.id === current && <Check size={18} aria-label={t({ de: 'aktuell', en: 'current' })} role="img" />}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function MorePage() {
  const { t, lang } = useTranslate();
  const me = useStore((s) => s.people.find((p) => p.id === s.me));
  const workspace = useStore((s) => s.workspace?.name ?? '');
  const theme = useStore((s) => s.theme);
  return (
    <div class="page-content ws-page">
      <h1 class="page-title">{t({ de: 'Mehr', en: 'More' })}</h1>
      {me && (
        <div class="more-me">
          <span class="ws-initials" aria-hidden="true">
            {me.initials}
          </span>
          <span class="ws-row-text">
            <strong>{me.name}</strong>
            <small>
              {workspace} · {t(roleLabel(me.role))}
            </small>
          </span>
        </div>
      )}
      <Workspaces />
      <section class="ws-section" aria-label={t({ de: 'Seiten', en: 'Pages' })}>
        <MoreLinks />
      </section>
      <section class="ws-section" aria-labelledby="more-look">
        <div class="ws-setting">
          <span class="more-setting-label" id="more-look">
            {theme === 'dark' ? <Moon size={18} aria-hidden="true" /> : <Sun size={18} aria-hidden="true" />}
            {t({ de: 'Darstellung', en: 'Appearance' })}
          </span>
          <Choices<Theme>
            label={t({ de: 'Darstellung', en: 'Appearance' })}
            value={theme}
            onChange={setTheme}
            choices={[
              { value: 'system', label: 'Auto' },
              { value: 'light', label: t({ de: 'Hell', en: 'Light' }) },
              { value: 'dark', label: t({ de: 'Dunkel', en: 'Dark' }) },
            ]}
          />
        </div>
        <div class="ws-setting">
          <span class="more-setting-label">
            <Globe size={18} aria-hidden="true" />
            {t({ de: 'Sprache', en: 'Language' })}
          </span>
          <Choices<Lang>
            label={t({ de: 'Sprache', en: 'Language' })}
            value={lang}
            onChange={setLang}
            choices={[
              { value: 'de', label: 'DE' },
              { value: 'en', label: 'EN' },
            ]}
          />
        </div>
      </section>
      <button type="button" class="button wide more-sign-out" onClick={() => void signOut()}>
        {t({ de: 'Abmelden', en: 'Sign out' })}
      </button>
    </div>
  );
}
