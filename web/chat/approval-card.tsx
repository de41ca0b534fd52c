// A bot's request for approval: decided, or waiting for the person or someone else.
import { AppWindow, Brain, Check, File, Hand, Phone, Terminal, X } from 'lucide-preact';
import { useRef, useState } from 'preact/hooks';
import type { TextPair } from '@marn/contract';
import { decideApproval } from './actions';
import { firstName } from '../core/format';
import type { Message } from '../core/types';
import type { RowContext } from './row-context';
import './approval-card.css';

const ICONS: Record<string, typeof Hand> = { call: Phone, command: Terminal, hub: AppWindow, write: File, memory: Brain };
const FIXED_WIDTH = new Set(['command', 'hub', 'write']);

// Who must decide, by action: the sentence after "Wartet auf {name}." and the words for an unknown person.
const WAITING: Record<string, { rest: TextPair; nobody: TextPair }> = {
  hub: {
    rest: { de: ' Änderungen in einem Ulvarion-Konto gibt nur frei, wem es gehört.', en: ' Only the account holder approves changes in an Ulvarion account.' },
    nobody: { de: 'die Person mit dem Konto', en: 'the account holder' },
  },
  command: {
    rest: { de: ' Einträge aus dem Tresor gibt nur frei, wem sie gehören.', en: ' Only the owner of a vault entry approves its use.' },
    nobody: { de: 'die Person, der der Eintrag gehört', en: 'the entry owner' },
  },
  call: {
    rest: { de: ' Anrufe gibt nur frei, wem die Nummer gehört.', en: " Only the number's owner approves calls." },
    nobody: { de: 'die Person mit der Nummer', en: 'the person with the number' },
  },
  memory: {
    rest: { de: ' Private Erinnerungen gibt nur frei, wem sie gehören.', en: ' Only the person they belong to approves private memories.' },
    nobody: { de: 'die Person, um die es geht', en: 'the person concerned' },
  },
};
const WAITING_OTHER = { rest: { de: '', en: '' }, nobody: { de: 'eine Person', en: 'a person' } };

/** "Wartet auf {name}." and why only they may decide. */
export function waitingText(action: string, deciderName: string | undefined): TextPair {
  const { rest, nobody } = WAITING[action] ?? WAITING_OTHER;
  return {
    de: `Wartet auf ${deciderName ?? nobody.de}.${rest.de}`,
    en: `Waiting for ${deciderName ?? nobody.en}.${rest.en}`,
  };
}

const personOf = (ctx: RowContext, id: string | undefined) => (id ? ctx.people.find((p) => p.id === id) : undefined);

function DecidedLine({ message, ctx }: { message: Message; ctx: RowContext }) {
  const { t } = ctx;
  const decider = personOf(ctx, message.decidedBy);
  const approved = message.state === 'approved';
  const verdict = approved ? { de: 'Freigegeben', en: 'Approved' } : decider ? { de: 'Abgelehnt', en: 'Declined' } : { de: 'Abgelaufen', en: 'Expired' };
  return (
    <p class={approved ? 'approval-line approved' : 'approval-line'}>
      {approved ? <Check size={16} aria-hidden="true" /> : <X size={16} aria-hidden="true" />}
      <span>
        {t(verdict)}
        {decider && `${t({ de: ' von ', en: ' by ' })}${firstName(decider.name)}`}: {t(message.title ?? '')}
      </span>
    </p>
  );
}

/**
 * Where the focus goes once a card is decided and loses its buttons: the next card's first button,
 * else the composer of the chat, else the next control after the card.
 */
function nextAfter(card: HTMLElement): HTMLElement | undefined {
  const root = card.closest<HTMLElement>('.chat-column, main') ?? document.body;
  const after = (el: HTMLElement) => !card.contains(el) && (card.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  const controls = (selector: string) => [...root.querySelectorAll<HTMLElement>(selector)].filter(after);
  return (
    controls('.approval-buttons button:not(:disabled)')[0] ??
    root.querySelector<HTMLElement>('.composer textarea') ??
    controls('a[href], button:not(:disabled), input:not(:disabled), textarea:not(:disabled), select:not(:disabled)')[0]
  );
}

export function ApprovalCard({ message, ctx }: { message: Message; ctx: RowContext }) {
  const { t, me, onDoDifferently } = ctx;
  const [busy, setBusy] = useState(false);
  const card = useRef<HTMLDivElement>(null);
  if (message.state !== 'pending') return <DecidedLine message={message} ctx={ctx} />;
  const decider = personOf(ctx, message.decider);

  const action = message.action ?? '';
  const Icon = ICONS[action] ?? Hand;
  const preview = message.preview ?? '';
  const mayDecide = !message.decider || message.decider === me;
  const decide = async (decision: 'approve' | 'decline') => {
    if (card.current) nextAfter(card.current)?.focus();
    setBusy(true);
    await decideApproval(message.id, decision);
    setBusy(false);
  };

  return (
    <div class="approval-card" ref={card}>
      <div class="approval-head">
        <span class="approval-icon">
          <Icon size={18} aria-hidden="true" />
        </span>
        <strong>{t(message.title ?? '')}</strong>
      </div>
      <p class="approval-body">{t(message.body ?? '')}</p>
      {preview && <pre class={FIXED_WIDTH.has(action) ? 'approval-preview mono' : 'approval-preview'}>{preview}</pre>}
      {mayDecide ? (
        <div class="approval-buttons">
          <button type="button" class={message.destructive ? 'button danger' : 'button primary'} disabled={busy} onClick={() => void decide('approve')}>
            {t(message.approveLabel ?? '')}
          </button>
          <button type="button" class="button" disabled={busy} onClick={() => void decide('decline')}>
            {t({ de: 'Ablehnen', en: 'Decline' })}
          </button>
          {onDoDifferently && (
            <button type="button" class="button" disabled={busy} onClick={() => onDoDifferently(message)}>
              {t({ de: 'Anders machen', en: 'Do it differently' })}
            </button>
          )}
        </div>
      ) : (
        <p class="approval-waiting">{t(waitingText(action, decider?.name))}</p>
      )}
    </div>
  );
}
