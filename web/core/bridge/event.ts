import type { Events } from './commands';
import { bridge, type BridgeEvent } from './types';

export type Unlisten = () => void;

// Subscribes to a native event from any source; the answer drops the subscription.
export async function listen<E extends keyof Events>(event: E, handler: (e: BridgeEvent<Events[E]>) => void): Promise<Unlisten> {
  const b = bridge();
  const handlerId = b.transformCallback((data) => handler(data as BridgeEvent<Events[E]>));
  const eventId = await b.invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: handlerId });
  return () => {
    b.unregisterCallback(handlerId);
    void b.invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
  };
}
