// The narrow layout's navigation, fixed at the bottom.
import { Bot, Ellipsis, House, MessagesSquare, Phone } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { pendingApprovals } from '../core/selectors';
import { useStore } from '../core/store';
import { Count } from '../ui/count';
import { Link } from '../ui/link';
import { useLocation } from '../core/router';

const MORE_PATHS = ['/more', '/routines', '/computers', '/integrations', '/vault', '/team', '/settings'];

export function TabBar() {
  const { t } = useTranslate();
  const { path } = useLocation();
  const pending = useStore((s) => pendingApprovals(s).length);
  const unread = useStore((s) => s.chats.reduce((sum, c) => sum + c.unread, 0));
  const live = useStore((s) => s.calls.some((c) => c.state === 'live'));
  const tabs = [
    { href: '/', label: { de: 'Start', en: 'Home' }, Icon: House, current: path === '/', badge: <Count n={pending} tone="attention" /> },
    {
      href: '/chats',
      label: { de: 'Chats', en: 'Chats' },
      Icon: MessagesSquare,
      current: path.startsWith('/chat'),
      badge: <Count n={unread} tone="primary" />,
    },
    {
      href: '/calls',
      label: { de: 'Anrufe', en: 'Calls' },
      Icon: Phone,
      current: path.startsWith('/calls'),
      badge: live && <span class="live-dot" aria-hidden="true" />,
    },
    { href: '/bots', label: { de: 'Marn', en: 'Marn' }, Icon: Bot, current: path.startsWith('/bots') },
    { href: '/more', label: { de: 'Mehr', en: 'More' }, Icon: Ellipsis, current: MORE_PATHS.some((p) => path.startsWith(p)) },
  ];
  return (
    <nav class="tab-bar" aria-label={t({ de: 'Bereiche', en: 'Sections' })}>
      {tabs.map(({ href, label, Icon, current, badge }) => (
        <Link key={href} href={href} class="tab" aria-current={current ? 'page' : undefined}>
          <span class="tab-icon">
            <Icon size={22} aria-hidden="true" />
            {badge}
          </span>
          <span>{t(label)}</span>
        </Link>
      ))}
    </nav>
  );
}
