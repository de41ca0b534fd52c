// The loaded messages, by chat. Immutable like the rest of the state (a batch changes
// only its own copies), but cheap to change: a new version copies one small array of
// per-chat lists, so a live text piece costs the length of one chat, not of all
// messages or all chats.
import { draftOf } from './drafts';
import type { Message } from './types';

interface Position {
  chatId: string;
  index: number;
}

// Where each message sits. Checked on every use and rebuilt when stale, so it never
// has to follow the versions.
let positions = new Map<string, Position>();

export class MessagesByChat {
  // Chat ids only ever gain slots, so all versions can share one table.
  private constructor(
    private readonly slots: Map<string, number>,
    private readonly byChat: (Message[] | undefined)[],
  ) {}

  static empty(): MessagesByChat {
    return new MessagesByChat(new Map(), []);
  }

  /** Groups messages by chat, keeping their order. */
  static of(messages: Message[]): MessagesByChat {
    const slots = new Map<string, number>();
    const byChat: Message[][] = [];
    for (const message of messages) {
      let slot = slots.get(message.chatId);
      if (slot === undefined) {
        slot = byChat.push([]) - 1;
        slots.set(message.chatId, slot);
      }
      byChat[slot].push(message);
    }
    return new MessagesByChat(slots, byChat);
  }

  get(chatId: string): Message[] | undefined {
    const slot = this.slots.get(chatId);
    return slot === undefined ? undefined : this.byChat[slot];
  }

  /** A new version with the chat's list replaced (or removed, for undefined). */
  with(chatId: string, list: Message[] | undefined): MessagesByChat {
    let slot = this.slots.get(chatId);
    if (slot === undefined) {
      slot = this.slots.size;
      this.slots.set(chatId, slot);
    }
    const byChat = draftOf(this.byChat);
    byChat[slot] = list;
    return new MessagesByChat(this.slots, byChat);
  }

  /** The chats that hold messages, with their lists. */
  entries(): [string, Message[]][] {
    const entries: [string, Message[]][] = [];
    for (const [chatId, slot] of this.slots) {
      const list = this.byChat[slot];
      if (list) entries.push([chatId, list]);
    }
    return entries;
  }

  find(id: string): Position | undefined {
    const found = positions.get(id);
    if (found && this.get(found.chatId)?.[found.index]?.id === id) return found;
    positions = new Map();
    for (const [chatId, list] of this.entries())
      list.forEach((m, index) => {
        positions.set(m.id, { chatId, index });
      });
    return positions.get(id);
  }
}
