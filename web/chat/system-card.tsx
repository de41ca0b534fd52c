// What the system writes into a chat: follow-ups, wake-ups, routine runs and notes.
import { AlarmClock, Info, Repeat, Timer } from 'lucide-preact';
import type { Message } from '../core/types';
import type { RowContext } from './row-context';

function Card({ icon: Icon, head, text }: { icon: typeof Info; head: string; text: string }) {
  return (
    <div class="system-card">
      <Icon size={16} aria-hidden="true" />
      <div>
        <div class="system-card-head">{head}</div>
        <p class="system-card-text">{text}</p>
      </div>
    </div>
  );
}

function BotCard({ message, ctx }: { message: Message; ctx: RowContext }) {
  const { t } = ctx;
  const bot = ctx.bots.find((b) => b.id === message.botId);
  const followup = message.kind === 'followup';
  const who = bot?.name ?? t({ de: 'Ein Bot', en: 'A bot' });
  const head = followup ? t({ de: 'Wiedervorlage von', en: 'Follow-up by' }) : t({ de: 'Dauerbetrieb weckt', en: 'Always on wakes' });
  return <Card icon={followup ? AlarmClock : Timer} head={`${head} ${who} · ${message.at}`} text={(followup ? message.note : message.why) ?? ''} />;
}

function Note({ message, ctx }: { message: Message; ctx: RowContext }) {
  const { t } = ctx;
  return (
    <div class="system-note">
      <p>
        <Info size={14} aria-hidden="true" />
        <span>{message.text ? t(message.text) : ''}</span>
        <span class="system-note-time">{message.at}</span>
      </p>
      {message.detail ? (
        <details>
          <summary>{t({ de: 'Ausgabe anzeigen', en: 'Show output' })}</summary>
          <pre class="code-box">{message.detail}</pre>
        </details>
      ) : null}
    </div>
  );
}

export function SystemCard({ message, ctx }: { message: Message; ctx: RowContext }) {
  const { t } = ctx;
  switch (message.kind) {
    case 'followup':
    case 'wake':
      return <BotCard message={message} ctx={ctx} />;
    case 'routine':
      return <Card icon={Repeat} head={`Routine ${t(message.title ?? '')} · ${message.at}`} text={message.prompt ?? ''} />;
    case 'note':
      return <Note message={message} ctx={ctx} />;
    default:
      return null;
  }
}
