import { bridge } from './types';

export async function openUrl(url: string): Promise<void> {
  await bridge().invoke('plugin:opener|open_url', { url });
}
