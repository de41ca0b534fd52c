// One bot: its face and status, a way into its chat, pin and delete, and its settings by tab.
import type { TextPair } from '@marn/contract';
import { useState } from 'preact/hooks';
import { MoreHorizontal, MessageCircle } from 'lucide-preact';
import { useOpenDirectChat } from '../chat';
import { firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import { navigate, type Route, useLocation } from '../core/router';
import { botById, personById } from '../core/selectors';
import { useFields, useStore } from '../core/store';
import type { Bot } from '../core/types';
import { BotAvatar } from '../ui/avatar/avatar';
import { BotStatus } from '../ui/bot-status';
import { Choices } from '../ui/choices';
import { ConfirmDialog } from '../ui/confirm-dialog';
import { Link } from '../ui/link';
import { Menu, MenuItem, MenuSeparator } from '../ui/menu';
import { deleteBot, togglePin } from './actions';
import { AsksTab } from './asks-tab';
import { ComputerTab } from './computer-tab';
import { MemoryTab } from './memory-tab';
import { OverviewTab } from './overview-tab';
import { PhoneTab } from './phone-tab';
import { ProfileTab } from './profile-tab';
import { TAB_LABELS, TABS, tabAddress, tabOf } from './tabs';
import './bots.css';
import './models.css';

/** The confirm text of deleting a bot; the clause about the number only when it has one. */
export function deleteText(bot: Bot): TextPair {
  const number = bot.phone?.number;
  return {
    de: `${bot.name} hört sofort auf zu arbeiten. Die Direktchats mit ${bot.name} und die Routinen werden gelöscht${number ? ', die Nummer bekommt ihren vorigen Sprachagenten zurück' : ''}. Was ${bot.name} in Gruppen geschrieben hat, bleibt. Das lässt sich nicht rückgängig machen.`,
    en: `${bot.name} stops working right away. The direct chats with ${bot.name} and its routines are deleted${number ? ', the number gets its previous voice agent back' : ''}. What ${bot.name} wrote in groups stays. This cannot be undone.`,
  };
}

function Header({ bot }: { bot: Bot }) {
  const { t, lang } = useTranslate();
  const s = useFields('computers', 'people');
  const { busy, open } = useOpenDirectChat();
  const [confirming, setConfirming] = useState(false);
  const computer = bot.computerId ? s.computers.find((c) => c.id === bot.computerId) : undefined;
  const creator = personById(s, bot.createdBy);
  const facts = [
    computer?.name,
    bot.phone?.number,
    t({
      de: `angelegt von ${creator ? firstName(creator.name) : 'einem früheren Mitglied'}`,
      en: `created by ${creator ? firstName(creator.name) : 'a former member'}`,
    }),
  ].filter(Boolean);
  return (
    <header class="bot-head">
      <BotAvatar bot={bot} size={104} rings />
      <div class="bot-head-text">
        <h1 class="page-title">{bot.name}</h1>
        <p class="bot-head-line">
          {bot.role.de && `${bot.role[lang]} · `}
          <BotStatus bot={bot} />
        </p>
        <p class="bot-head-facts">{facts.join(' · ')}</p>
      </div>
      <div class="bot-head-buttons">
        <button type="button" class="button primary" disabled={busy === bot.id} onClick={() => open(bot.id)}>
          <MessageCircle size={16} aria-hidden="true" />
          {t({ de: 'Chat öffnen', en: 'Open chat' })}
        </button>
        <Menu
          label={t({ de: 'Mehr', en: 'More' })}
          buttonClass="icon-button bot-more"
          align="end"
          button={
            <>
              <MoreHorizontal size={20} aria-hidden="true" />
              <span class="visually-hidden">{t({ de: 'Mehr', en: 'More' })}</span>
            </>
          }
        >
          <MenuItem onSelect={() => void togglePin(bot.id)}>
            {bot.pinned ? t({ de: 'Aus der Seitenleiste lösen', en: 'Unpin from sidebar' }) : t({ de: 'In der Seitenleiste anpinnen', en: 'Pin to sidebar' })}
          </MenuItem>
          <MenuSeparator />
          <MenuItem onSelect={() => setConfirming(true)}>
            <span class="bot-danger">{t({ de: `${bot.name} löschen`, en: `Delete ${bot.name}` })}</span>
          </MenuItem>
        </Menu>
      </div>
      {confirming && (
        <ConfirmDialog
          title={t({ de: `${bot.name} löschen?`, en: `Delete ${bot.name}?` })}
          text={t(deleteText(bot))}
          confirmLabel={t({ de: 'Löschen', en: 'Delete' })}
          onConfirm={() => {
            void deleteBot(bot.id);
            navigate('/bots');
          }}
          onClose={() => setConfirming(false)}
        />
      )}
    </header>
  );
}

export function BotPage({ route }: { route: Route }) {
  const { t } = useTranslate();
  const { path, hash } = useLocation();
  const botId = route.id ?? '';
  const bot = useStore((s) => botById(s, botId));
  const tab = tabOf(hash);

  if (!bot) {
    return (
      <div class="page-content">
        <div class="empty-state bots-empty">
          <h1 class="page-title">{t({ de: 'Diesen Bot gibt es nicht mehr', en: 'This bot no longer exists' })}</h1>
          <p>{t({ de: 'Er wurde gelöscht. Was er in Gruppen geschrieben hat, bleibt dort.', en: 'It was deleted. What it wrote in groups stays there.' })}</p>
          <Link href="/bots" class="button primary">
            {t({ de: 'Zur Marn', en: 'Go to the marn' })}
          </Link>
        </div>
      </div>
    );
  }

  return (
    <div class="page-content bot-page">
      <Header bot={bot} />
      <Choices
        look="tabs"
        label={t({ de: 'Bereiche', en: 'Sections' })}
        choices={TABS.map((name) => ({ value: name, label: t(TAB_LABELS[name]) }))}
        value={tab}
        onChange={(next) => navigate(tabAddress(path, next), true)}
      />
      <section class="bot-tab" aria-label={t(TAB_LABELS[tab])} key={`${bot.id}-${tab}`}>
        {tab === 'overview' && <OverviewTab bot={bot} onTab={(next) => navigate(tabAddress(path, next), true)} />}
        {tab === 'profile' && <ProfileTab bot={bot} />}
        {tab === 'memory' && <MemoryTab bot={bot} />}
        {tab === 'asks' && <AsksTab bot={bot} />}
        {tab === 'computer' && <ComputerTab bot={bot} />}
        {tab === 'phone' && <PhoneTab bot={bot} />}
      </section>
    </div>
  );
}
