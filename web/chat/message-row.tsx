// One message of the list: a row with its author and a body by kind, or a system card.
import { BotAvatar, PersonAvatar } from '../ui/avatar/avatar';
import { isLocalId } from '../core/records';
import type { Bot, Message } from '../core/types';
import { ApprovalCard } from './approval-card';
import { CallCard } from './call-card';
import { splitMentions } from './mentions';
import type { RowContext } from './row-context';
import { StepsList } from './steps-list';
import { SystemCard } from './system-card';

export function MessageText({ text, bots }: { text: string; bots: Bot[] }) {
  return (
    <p class="message-text">
      {splitMentions(text, bots).map((piece, i) =>
        typeof piece === 'string' ? (
          piece
        ) : (
          <span key={i} class="mention">
            <BotAvatar bot={{ ...piece.bot, status: 'idle' }} size={16} />
            {piece.bot.name}
          </span>
        ),
      )}
    </p>
  );
}

function Body({ message, ctx }: { message: Message; ctx: RowContext }) {
  const { t } = ctx;
  switch (message.kind) {
    case 'text': {
      const text = message.text ? t(message.text) : '';
      if (!message.text?.de) return <span class="writing" role="img" aria-label={t({ de: 'schreibt', en: 'writing' })} />;
      return <MessageText text={text} bots={ctx.bots} />;
    }
    case 'steps':
      return (
        <>
          {message.text?.de ? <MessageText text={t(message.text)} bots={ctx.bots} /> : null}
          <StepsList steps={message.steps ?? []} t={ctx.t} />
        </>
      );
    case 'approval':
      return <ApprovalCard message={message} ctx={ctx} />;
    case 'call':
      return <CallCard callId={message.callId ?? ''} ctx={ctx} />;
    default:
      return null;
  }
}

function FullRow({ message, ctx }: { message: Message; ctx: RowContext }) {
  const { t } = ctx;
  const bot = ctx.bots.find((b) => b.id === message.author);
  const person = bot ? undefined : ctx.people.find((p) => p.id === message.author);
  const name = bot?.name ?? person?.name ?? t({ de: 'Ehemaliges Mitglied', en: 'Former member' });
  return (
    <>
      {bot ? <BotAvatar bot={bot} size={32} /> : <PersonAvatar name={name} initials={person?.initials ?? '?'} size={32} />}
      <div class="message-main">
        <header class="message-head">
          <strong>{name}</strong>
          {bot?.role.de && <span class="message-role">{t(bot.role)}</span>}
          <time>{message.at}</time>
        </header>
        <Body message={message} ctx={ctx} />
      </div>
    </>
  );
}

/** A row follows the one before without avatar and name when both are texts by the same author. */
export function isCompact(message: Message, before: Message | undefined): boolean {
  return !!before && before.author === message.author && before.kind === 'text' && message.kind === 'text';
}

export function MessageRow({ message, before, ctx }: { message: Message; before?: Message; ctx: RowContext }) {
  if (message.author === 'system') return <SystemCard message={message} ctx={ctx} />;
  const compact = isCompact(message, before);
  const classes = ['message', compact && 'compact', isLocalId(message.id) && 'temporary'].filter(Boolean).join(' ');
  return (
    <article class={classes}>
      {compact ? (
        <div class="message-main">
          <Body message={message} ctx={ctx} />
        </div>
      ) : (
        <FullRow message={message} ctx={ctx} />
      )}
    </article>
  );
}
