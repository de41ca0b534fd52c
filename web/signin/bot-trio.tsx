// Three bots side by side: the greeting of the sign-in and loading screens.
import { BotAvatar } from '../ui/avatar/avatar';

const LEFT = { shape: 'blob', color: '#6f95ff', name: '', status: 'idle' };
const MIDDLE = { shape: 'flower', color: '#3fcf8a', name: '', status: 'working' };
const RIGHT = { shape: 'drop', color: '#f2a13a', name: '', status: 'waiting' };

export function BotTrio({ size }: { size: number }) {
  return (
    <div class="bot-trio" aria-hidden="true">
      <BotAvatar bot={LEFT} size={size} rings look={1} />
      <BotAvatar bot={MIDDLE} size={size + 14} rings />
      <BotAvatar bot={RIGHT} size={size} rings look={-1} />
    </div>
  );
}
