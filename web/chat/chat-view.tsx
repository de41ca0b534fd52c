// The chat page: header, live call, messages, the bots at work and the composer, with
// the details beside it on very wide screens or in a sheet.
import { useCallback, useRef, useState } from 'preact/hooks';
import { useTranslate } from '../core/i18n';
import { Link } from '../ui/link';
import { DETAILS_BESIDE, useMedia } from '../ui/media';
import { onDemandView } from '../ui/on-demand';
import { Sheet } from '../ui/sheet';
import { useStore } from '../core/store';
import type { Message } from '../core/types';
import { ChatHeader } from './chat-header';
import { ChatIntro } from './chat-intro';
import { Composer, type ComposerHandle } from './composer';
import { NO_CHOICE } from './details/panes';
import { LiveCallBar } from './live-call-bar';
import { memberBots } from './members';
import { MessageList } from './message-list';
import { WorkingLine } from './working-line';
import './chat.css';

// The details are fetched the first time they show: beside the chat on very wide screens, else in their sheet.
const DetailsPane = onDemandView(() => import('./details/details-pane').then((module) => module.DetailsPane));

function Missing() {
  const { t } = useTranslate();
  return (
    <div class="page-content empty-state">
      <h1>{t({ de: 'Diesen Chat gibt es nicht mehr', en: 'This chat no longer exists' })}</h1>
      <p>
        {t({
          de: 'Vielleicht wurde der Bot oder die Gruppe gelöscht. Deine anderen Chats sind in der Seitenleiste.',
          en: 'The bot or the group may have been deleted. Your other chats are in the sidebar.',
        })}
      </p>
      <Link href="/" class="button">
        {t({ de: 'Zur Übersicht', en: 'Go to overview' })}
      </Link>
    </div>
  );
}

export function ChatView({ chatId }: { chatId: string }) {
  const { t } = useTranslate();
  const chat = useStore((s) => s.chats.find((c) => c.id === chatId));
  const allBots = useStore((s) => s.bots);
  const people = useStore((s) => s.people);
  const allCalls = useStore((s) => s.calls);
  const beside = useMedia(DETAILS_BESIDE);
  const [sheet, setSheet] = useState(false);
  const [choice, setChoice] = useState(NO_CHOICE);
  const composer = useRef<ComposerHandle>(null);

  // "Anders machen": address the asking bot in a group, else start over, and write.
  const doDifferently = useCallback(
    (message: Message) => {
      const author = allBots.find((b) => b.id === message.author);
      composer.current?.setDraft(chat?.kind === 'group' && author ? `@${author.name} ` : '');
      composer.current?.focus();
    },
    [chat?.kind, allBots],
  );

  if (!chat) return <Missing />;
  const bots = memberBots(allBots, chat);
  const shownPeople = chat.kind === 'group' ? people : people.filter((p) => chat.members.includes(p.id));
  const details = (
    <DetailsPane chat={chat} bots={bots} people={shownPeople} calls={allCalls.filter((c) => c.chatId === chat.id)} choice={choice} onChoice={setChoice} />
  );
  return (
    <div class="chat-page">
      <section class="chat-column" aria-label={t(chat.title)}>
        <ChatHeader chat={chat} bots={bots} people={shownPeople.length} onDetails={beside ? undefined : () => setSheet(true)} />
        <LiveCallBar chatId={chat.id} />
        <MessageList chatId={chat.id} intro={<ChatIntro kind={chat.kind} bots={bots} />} onDoDifferently={doDifferently} />
        <WorkingLine chat={chat} />
        <Composer chat={chat} handle={composer} />
      </section>
      {beside ? (
        <aside class="details-column" aria-label="Details">
          {details}
        </aside>
      ) : (
        sheet && (
          <Sheet title={t(chat.title)} width={420} onClose={() => setSheet(false)}>
            {details}
          </Sheet>
        )
      )}
    </div>
  );
}
