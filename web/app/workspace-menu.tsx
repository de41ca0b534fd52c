// The workspace at the top of the sidebar: switch to another, or join one by code.
import { ChevronDown } from 'lucide-preact';
import { roleLabel } from '../core/format';
import { useTranslate } from '../core/i18n';
import { switchWorkspace } from '../core/session';
import { useStore } from '../core/store';
import { peopleAndBots } from '../core/counts';
import { Menu, MenuGroup, MenuItem, MenuSeparator } from '../ui/menu';
import { navigate } from '../core/router';

export function WorkspaceMenu() {
  const { t } = useTranslate();
  const workspace = useStore((s) => s.workspace);
  const workspaces = useStore((s) => s.workspaces);
  const people = useStore((s) => s.people.length);
  const bots = useStore((s) => s.bots.length);
  const name = workspace?.name ?? '';
  return (
    <Menu
      label={name}
      buttonClass="menu-button workspace-button"
      button={
        <>
          <span class="workspace-badge" aria-hidden="true">
            {name ? name[0].toUpperCase() : '·'}
          </span>
          <span class="menu-button-text">
            <strong>{name}</strong>
            <small>{t(peopleAndBots(people, bots, 'Bot'))}</small>
          </span>
          <ChevronDown size={16} aria-hidden="true" />
        </>
      }
    >
      <MenuGroup title="Workspaces">
        {workspaces.map((w) => (
          <MenuItem
            key={w.id}
            checked={w.id === workspace?.id}
            onSelect={() => {
              switchWorkspace(w.id);
              navigate('/');
            }}
          >
            {w.name} <small>{t(roleLabel(w.role))}</small>
          </MenuItem>
        ))}
      </MenuGroup>
      <MenuSeparator />
      <MenuItem onSelect={() => navigate('/team?join=1')}>{t({ de: 'Einladungscode eingeben', en: 'Enter an invite code' })}</MenuItem>
    </Menu>
  );
}
