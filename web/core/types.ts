// The shapes only the front end has: the cloud's records as the store keeps them,
// with what the front end adds, and state of its own. The records themselves come
// from the contract.
import type {
  Bot as BotRecord,
  BrowserControl,
  BrowserFrame,
  Chat as ChatRecord,
  LiveEvent,
  Message as MessageRecord,
  Role,
  TextPair,
  Workspace as WorkspaceRecord,
} from '@marn/contract';

export type Theme = 'system' | 'light' | 'dark';

/** The workspace with the person's role in it. */
export type Workspace = WorkspaceRecord & { role: Role };

/** A bot with the words for its status. */
export type Bot = BotRecord & { statusText: TextPair };

/** A chat with its unread count, which the front end keeps itself. */
export type Chat = ChatRecord & { unread: number };

/**
 * A message as the store keeps it: `at` is the local clock time (hh:mm) and `sentAt`
 * the cloud's timestamp, absent on a temporary copy.
 */
export type Message = MessageRecord & { sentAt?: string };

/** One line of a computer's command output. */
export type TerminalLine = Pick<Extract<LiveEvent, { type: 'computer.output' }>, 'jobId' | 'stream' | 'data'>;

/** The remote browser of one computer, once its page has loaded it. */
export interface BrowserState {
  frame: BrowserFrame | null;
  control: BrowserControl | null;
  /** The signed-in person may take the browser over. */
  maySteer: boolean;
}
