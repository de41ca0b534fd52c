// Records of the workspace as the front end keeps them. The cloud may send more
// fields; they are stored unchanged.

export interface TextPair {
  de: string;
  en: string;
}

export type Lang = 'de' | 'en';
export type Theme = 'system' | 'light' | 'dark';

interface Extra {
  [field: string]: unknown;
}

export interface WorkspaceRecord extends Extra {
  id: string;
  name: string;
  timeZone: string;
  ownerId: string;
}

/** The workspace with the person's role in it. */
export interface Workspace extends WorkspaceRecord {
  role: string;
}

export interface WorkspaceSummary {
  id: string;
  name: string;
  role: string;
}

export interface Person extends Extra {
  id: string;
  name: string;
  email: string;
  initials: string;
  role: string;
  online?: boolean;
}

export interface BotRecord extends Extra {
  id: string;
  name: string;
  role: TextPair;
  shape: string;
  color: string;
  status: string;
}

/** A bot with the words for its status. */
export interface Bot extends BotRecord {
  statusText: TextPair;
}

export interface ChatRecord extends Extra {
  id: string;
  kind: string;
  title: TextPair;
  topic?: TextPair;
  members: string[];
  unread?: number;
}

/** A chat with its unread count, which the front end keeps itself. */
export interface Chat extends ChatRecord {
  unread: number;
}

export interface Message extends Extra {
  id: string;
  chatId: string;
  author: string;
  /** Local clock time, hh:mm. */
  at: string;
  /** The cloud's timestamp; absent on a temporary copy. */
  sentAt?: string;
  kind: string;
  text?: TextPair;
  state?: string;
  decider?: string;
  decidedBy?: string;
  approvalId?: string;
}

export interface Call extends Extra {
  id: string;
  botId: string;
  chatId: string;
  state: string;
  transcript?: unknown[];
}

export interface Routine extends Extra {
  id: string;
  botId: string;
}

export interface Computer extends Extra {
  id: string;
}

export interface TerminalLine {
  jobId: string;
  stream: string;
  data: string;
}

export interface BrowserState extends Extra {
  frame?: unknown;
  control?: unknown;
}

export interface Spend {
  ok: boolean;
  eur: number;
  limitEur?: number;
}

export type Invite = Extra & { id: string };
export type VaultEntry = Extra & { id: string };
export type ProviderKey = Extra;
export type Memory = Extra & { id: string };
export type Followup = Extra & { id: string };

/** The whole workspace in one answer, as far as the front end reads it. */
export interface BootstrapRecord {
  me: string;
  role: string;
  workspace: WorkspaceRecord;
  workspaces: WorkspaceSummary[];
  keys: ProviderKey[];
  spend?: Spend | null;
  ulvarionAi?: Record<string, unknown> | null;
  hubWrite?: boolean;
  botsUseHub?: boolean;
  people: Person[];
  bots: BotRecord[];
  chats: ChatRecord[];
  messages: Message[];
  calls: Call[];
  routines: Routine[];
  computers: Computer[];
  invites: Invite[];
  vault?: VaultEntry[];
}
