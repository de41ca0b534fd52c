import { bridge } from './types';

export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(cmd, args) as Promise<T>;
}

export function transformCallback(fn: (data: unknown) => void, once = false): number {
  return bridge().transformCallback(fn, once);
}
