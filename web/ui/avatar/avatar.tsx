// The face of a bot (shape, eyes by status, rings) and the initials of a person.
import type { JSX } from 'preact';
import { ShapeBody } from './shapes';
import './avatar.css';

export interface AvatarBot {
  shape: string;
  color: string;
  name: string;
  status: string;
}

const RINGS: Record<string, { count: number; cycle: number }> = {
  live: { count: 3, cycle: 1.8 },
  working: { count: 2, cycle: 3 },
  waiting: { count: 1, cycle: 3.6 },
};

/** The colour token for a status text beside an avatar. */
export function statusColor(status: string): string {
  if (status === 'live') return 'var(--live-text)';
  if (status === 'waiting') return 'var(--warn-text)';
  if (status === 'offline') return 'var(--ink-4)';
  return 'var(--ink-3)';
}

function Rings({ status, color, diameter }: { status: string; color: string; diameter: number }) {
  const { count, cycle } = RINGS[status];
  const rings: JSX.Element[] = [];
  for (let i = 0; i < count; i++) {
    const style = {
      width: diameter,
      height: diameter,
      animationDuration: `${cycle}s`,
      animationDelay: `${(-i / count) * cycle}s`,
      '--still-scale': 1 + 0.28 * i,
      '--still-opacity': 0.5 - 0.14 * i,
    };
    rings.push(<span key={i} class="bot-ring" style={style} />);
  }
  const style = { color: status === 'live' ? 'var(--ring)' : color, opacity: status === 'live' ? 1 : 0.7 };
  return (
    <span class="bot-rings" style={style} aria-hidden="true">
      {rings}
    </span>
  );
}

export function BotAvatar(props: { bot: AvatarBot; size?: number; rings?: boolean; spread?: number; look?: -1 | 0 | 1; title?: string }) {
  const { bot, size = 32, rings = false, spread = 1.35, look, title = bot.name } = props;
  const offline = bot.status === 'offline';
  const dx = look !== undefined ? 5 * look : bot.status === 'working' ? 4 : 0;
  const dy = bot.status === 'waiting' ? -4 : 0;
  return (
    <span class="bot-avatar" role="img" aria-label={title} style={{ width: size, height: size }}>
      {rings && !offline && RINGS[bot.status] && <Rings status={bot.status} color={bot.color} diameter={size * spread} />}
      <svg class={offline ? 'bot-body offline' : 'bot-body'} viewBox="0 0 100 100" width={size} height={size} aria-hidden="true">
        <ShapeBody shape={bot.shape} fill={bot.color} />
        {offline ? (
          <g fill="none" stroke="#0b0a09" stroke-width="4" stroke-linecap="round">
            <path d="M34 50q6 5 12 0" />
            <path d="M56 50q6 5 12 0" />
          </g>
        ) : (
          <g class="bot-eyes" fill="#0b0a09" style={{ transformOrigin: `50px ${48 + dy}px` }}>
            <ellipse cx={40 + dx} cy={48 + dy} rx="6" ry="8.5" />
            <ellipse cx={62 + dx} cy={48 + dy} rx="6" ry="8.5" />
          </g>
        )}
      </svg>
    </span>
  );
}

export function PersonAvatar({ name, initials, online = false, size = 32 }: { name: string; initials: string; online?: boolean; size?: number }) {
  return (
    <span class="person-avatar" role="img" aria-label={name} style={{ width: size, height: size, fontSize: Math.max(11, size * 0.36) }}>
      <span aria-hidden="true">{initials}</span>
      {online && size >= 28 && <span class="person-online" />}
    </span>
  );
}
