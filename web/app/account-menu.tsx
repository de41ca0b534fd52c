// The signed-in person at the foot of the sidebar: look, language, settings, sign out.
import { roleLabel } from '../core/format';
import { setLang, setTheme, useTranslate } from '../core/i18n';
import { personById } from '../core/selectors';
import { signOut } from '../core/session';
import { useStore } from '../core/store';
import type { Theme } from '../core/types';
import { Menu, MenuGroup, MenuItem, MenuSeparator } from '../ui/menu';
import { navigate } from '../core/router';

const LOOKS: [Theme, string, string][] = [
  ['system', 'Wie das System', 'Match system'],
  ['light', 'Hell', 'Light'],
  ['dark', 'Dunkel', 'Dark'],
];

export function AccountMenu() {
  const { t, lang } = useTranslate();
  const me = useStore((s) => personById(s, s.me));
  const theme = useStore((s) => s.theme);
  if (!me) return null;
  return (
    <Menu
      label={me.name}
      up
      buttonClass="menu-button account-button"
      button={
        <>
          <span class="account-initials" aria-hidden="true">
            {me.initials}
          </span>
          <span class="menu-button-text">
            <strong>{me.name}</strong>
            <small>{me.email || t(roleLabel(me.role))}</small>
          </span>
        </>
      }
    >
      <MenuGroup title={t({ de: 'Darstellung', en: 'Appearance' })}>
        {LOOKS.map(([value, de, en]) => (
          <MenuItem key={value} checked={theme === value} onSelect={() => setTheme(value)}>
            {t({ de, en })}
          </MenuItem>
        ))}
      </MenuGroup>
      <MenuSeparator />
      <MenuItem onSelect={() => setLang(lang === 'de' ? 'en' : 'de')}>{lang === 'de' ? 'English' : 'Deutsch'}</MenuItem>
      <MenuItem onSelect={() => navigate('/settings')}>{t({ de: 'Einstellungen', en: 'Settings' })}</MenuItem>
      <MenuSeparator />
      <MenuItem onSelect={() => void signOut()}>{t({ de: 'Abmelden', en: 'Sign out' })}</MenuItem>
    </Menu>
  );
}
