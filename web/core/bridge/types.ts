// The object the desktop shell injects into its window before the page's own scripts.
export interface MarnBridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (data: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

export interface BridgeEvent<T> {
  event: string;
  id: number;
  payload: T;
}

declare global {
  interface Window {
    __MARN__?: MarnBridge;
  }
}

export function bridge(): MarnBridge {
  const b = window.__MARN__;
  if (!b) throw new Error('desktop bridge is not available');
  return b;
}
