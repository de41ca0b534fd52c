import type { Command, CommandArgs, Commands } from './commands';
import { bridge } from './types';

export async function invoke<C extends Command>(cmd: C, ...[args]: CommandArgs<C>): Promise<Commands[C]['answer']> {
  // The shell answers each command as the map gives it.
  return (await bridge().invoke(cmd, { ...args })) as Commands[C]['answer'];
}

export function transformCallback(fn: (data: unknown) => void, once = false): number {
  return bridge().transformCallback(fn, once);
}
