// Opening a bot's direct chat from a button: busy while the cloud answers, then there.
import { useState } from 'preact/hooks';
import { openDirectChat } from './actions';
import { navigate } from '../core/router';

export function useOpenDirectChat(): { busy: string | null; open: (botId: string) => Promise<void> } {
  const [busy, setBusy] = useState<string | null>(null);
  const open = async (botId: string) => {
    setBusy(botId);
    const chatId = await openDirectChat(botId);
    setBusy(null);
    if (chatId) navigate(`/chat/${chatId}`);
  };
  return { busy, open };
}
