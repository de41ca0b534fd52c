// A call's state and direction at a glance, in lists and in the call's details.
import type { Call } from '@marn/contract';
import { PhoneIncoming, PhoneOutgoing } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { callStateLabel, callStateTone } from './call-texts';
import './call-badges.css';

export function StateBadge({ state }: { state: string }) {
  const { t } = useTranslate();
  return (
    <span class={`call-badge ${callStateTone(state)}`}>
      {state === 'live' && <span class="live-dot" aria-hidden="true" />}
      {t(callStateLabel(state))}
    </span>
  );
}

export const DirectionIcon = ({ call, size = 16 }: { call: Call; size?: number }) =>
  call.direction === 'in' ? <PhoneIncoming size={size} aria-hidden="true" /> : <PhoneOutgoing size={size} aria-hidden="true" />;
