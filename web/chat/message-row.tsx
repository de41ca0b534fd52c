// One message of the list: a row with its author and a body by kind, or a system card.
import { BotAvatar, PersonAvatar } from '../ui/avatar/avatar';
import { isLocalId } from '../core/records';
import { messageText } from '../core/search';
import type { Message } from '../core/types';
import { CopyButton } from '../ui/copy-button';
import { ApprovalCard } from './approval-card';
import { CallCard } from './call-card';
import { RichText } from './markdown';
import type { RowContext } from './row-context';
import { StepsList } from './steps-list';
import { SystemCard } from './system-card';

function Body({ message, ctx }: { message: Message; ctx: RowContext }) {
  const { t } = ctx;
  switch (message.kind) {
    case 'text': {
      const text = message.text ? t(message.text) : '';
      if (!message.text?.de) return <span class="writing" role="img" aria-label={t({ de: 'schreibt', en: 'writing' })} />;
      return <RichText text={text} bots={ctx.bots} t={ctx.t} />;
    }
    case 'steps':
      return (
        <>
          {message.text?.de ? <RichText text={t(message.text)} bots={ctx.bots} t={ctx.t} /> : null}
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
    <article class={classes} data-message={message.id}>
      {compact ? (
        <div class="message-main">
          <Body message={message} ctx={ctx} />
        </div>
      ) : (
        <FullRow message={message} ctx={ctx} />
      )}
      {messageText(message, ctx.lang) && (
        <CopyButton
          compact
          text={() => messageText(message, ctx.lang)}
          label={ctx.t({ de: 'Nachricht kopieren', en: 'Copy message' })}
          done={ctx.t({ de: 'Kopiert', en: 'Copied' })}
        />
      )}
    </article>
  );
}
