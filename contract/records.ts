// The records the cloud sends. Records are open: a cloud may send more fields
// than listed, and clients keep them unchanged.
import Type, { type Static, type TObject, type TProperties } from 'typebox';

const record = <P extends TProperties>(properties: P): TObject<P> => Type.Object(properties, { additionalProperties: true });

export const TextPair = Type.Object({ de: Type.String(), en: Type.String() });
export type TextPair = Static<typeof TextPair>;

export const Lang = Type.Enum(['de', 'en']);
export type Lang = Static<typeof Lang>;

export const Role = Type.Enum(['owner', 'admin', 'member']);
export type Role = Static<typeof Role>;

export const Workspace = record({
  id: Type.String(),
  name: Type.String(),
  timeZone: Type.String(),
  ownerId: Type.String(),
  /** The model that bots in always-on mode check with; null: chosen automatically. */
  wakeModel: Type.Optional(Type.Union([Type.String(), Type.Null()])),
});
export type Workspace = Static<typeof Workspace>;

export const WorkspaceSummary = record({ id: Type.String(), name: Type.String(), role: Role });
export type WorkspaceSummary = Static<typeof WorkspaceSummary>;

export const Person = record({
  id: Type.String(),
  name: Type.String(),
  email: Type.String(),
  initials: Type.String(),
  role: Role,
  online: Type.Optional(Type.Boolean()),
});
export type Person = Static<typeof Person>;

export const Shape = Type.Enum(['square', 'blob', 'flower', 'star', 'drop', 'cloud']);
export type Shape = Static<typeof Shape>;

export const BotStatus = Type.Enum(['idle', 'working', 'live', 'waiting', 'offline']);
export type BotStatus = Static<typeof BotStatus>;

export const BotPhone = record({ number: Type.String(), numberId: Type.Optional(Type.Number()), inbound: Type.Boolean(), ownerId: Type.String() });
export type BotPhone = Static<typeof BotPhone>;

export const Bot = record({
  id: Type.String(),
  name: Type.String(),
  role: TextPair,
  instructions: TextPair,
  shape: Shape,
  color: Type.String(),
  /** `source` is set by the cloud: who pays for the model. */
  model: record({ name: Type.String(), source: Type.String() }),
  status: BotStatus,
  /** Empty when the bot has no computer. */
  computerId: Type.String(),
  phone: Type.Union([BotPhone, Type.Null()]),
  askCommands: Type.Boolean(),
  askWrites: Type.Boolean(),
  askMemory: Type.Boolean(),
  alwaysAsk: Type.Array(Type.String()),
  alwaysOn: Type.Boolean(),
  lang: Lang,
  pinned: Type.Boolean(),
  createdBy: Type.String(),
});
export type Bot = Static<typeof Bot>;

export const Chat = record({
  id: Type.String(),
  /**
   * `bot`: one person's direct chat with one bot; `group`: bots and every person of the
   * workspace. Clients show a chat of any other kind as a direct chat.
   */
  kind: Type.String(),
  title: TextPair,
  topic: Type.Optional(TextPair),
  /** Ids of the chat's bots and people. */
  members: Type.Array(Type.String()),
  /** A count of unread messages a cloud may send; clients keep their own. */
  unread: Type.Optional(Type.Number()),
});
export type Chat = Static<typeof Chat>;

export const Step = record({
  label: TextPair,
  /** `done`, `running`, `failed`; anything else counts as waiting. */
  state: Type.String(),
  meta: Type.Optional(TextPair),
  tool: Type.Optional(Type.String()),
  sub: Type.Boolean(),
});
export type Step = Static<typeof Step>;

export const MessageKind = Type.Enum(['text', 'steps', 'approval', 'call', 'note', 'followup', 'wake', 'routine']);
export type MessageKind = Static<typeof MessageKind>;

export const ApprovalState = Type.Enum(['pending', 'approved', 'declined']);
export type ApprovalState = Static<typeof ApprovalState>;

/** A message: the common fields, and those of its kind. */
export const Message = record({
  id: Type.String(),
  chatId: Type.String(),
  /** A bot id, a person id, or `system`. */
  author: Type.String(),
  kind: MessageKind,
  /** Time stamp text that sorts in time order. */
  at: Type.String(),
  // text, steps (optional there), note
  text: Type.Optional(TextPair),
  // steps
  steps: Type.Optional(Type.Array(Step)),
  // approval
  approvalId: Type.Optional(Type.String()),
  state: Type.Optional(ApprovalState),
  /** The one person who may decide; empty when anyone may. */
  decider: Type.Optional(Type.String()),
  /** Empty on an approval that expired undecided. */
  decidedBy: Type.Optional(Type.String()),
  action: Type.Optional(Type.String()),
  body: Type.Optional(TextPair),
  preview: Type.Optional(Type.String()),
  approveLabel: Type.Optional(TextPair),
  destructive: Type.Optional(Type.Boolean()),
  // approval and routine
  title: Type.Optional(TextPair),
  // call
  callId: Type.Optional(Type.String()),
  // note
  detail: Type.Optional(Type.String()),
  // followup and wake
  botId: Type.Optional(Type.String()),
  note: Type.Optional(Type.String()),
  why: Type.Optional(Type.String()),
  // routine
  prompt: Type.Optional(Type.String()),
});
export type Message = Static<typeof Message>;

export const TranscriptTurn = Type.Object({ who: Type.Enum(['bot', 'other']), text: TextPair });
export type TranscriptTurn = Static<typeof TranscriptTurn>;

export const Call = record({
  id: Type.String(),
  botId: Type.String(),
  chatId: Type.String(),
  direction: Type.Enum(['in', 'out']),
  counterpart: Type.String(),
  number: Type.String(),
  /** `live`, `done`, `missed`, `failed`. */
  state: Type.String(),
  /** Milliseconds since the epoch. */
  startedAt: Type.Number(),
  seconds: Type.Number(),
  task: TextPair,
  result: Type.Optional(TextPair),
  transcript: Type.Array(TranscriptTurn),
  hasTranscript: Type.Boolean(),
  at: Type.String(),
  placedBy: Type.Optional(Type.String()),
});
export type Call = Static<typeof Call>;

export const Computer = record({
  id: Type.String(),
  name: Type.String(),
  status: Type.Enum(['online', 'offline']),
  createdBy: Type.String(),
  host: TextPair,
  os: Type.String(),
  docker: Type.Boolean(),
  version: Type.String(),
  cpu: Type.Optional(Type.Number()),
  ram: Type.String(),
  /** The runner's last contact (ISO text); null when it never made contact. */
  lastSeen: Type.Union([Type.String(), Type.Null()]),
});
export type Computer = Static<typeof Computer>;

/** The ready-made commands that start a computer's runner. */
export const RunnerCommands = record({
  url: Type.String(),
  serverReachable: Type.Boolean(),
  server: Type.String(),
  build: Type.String(),
  docker: Type.String(),
  node: Type.String(),
});
export type RunnerCommands = Static<typeof RunnerCommands>;

export const Spend = record({ ok: Type.Boolean(), eur: Type.Number(), limitEur: Type.Optional(Type.Number()) });
export type Spend = Static<typeof Spend>;

export const Routine = record({
  id: Type.String(),
  botId: Type.String(),
  /** The chat that receives the results. */
  chatId: Type.String(),
  title: TextPair,
  /** What the bot is asked to do, written as a chat message to it. */
  prompt: Type.String(),
  kind: Type.Enum(['hourly', 'daily', 'weekdays', 'weekly']),
  /** `HH:MM`; for `hourly` only the minutes count. */
  time: Type.String(),
  /** The weekday of a weekly routine, 0 = Sunday; sent for every kind. */
  day: Type.Integer({ minimum: 0, maximum: 6 }),
  enabled: Type.Boolean(),
  /** Null while paused. */
  nextRunAt: Type.Union([Type.String(), Type.Null()]),
  lastStatus: Type.Optional(Type.Enum(['running', 'done', 'failed'])),
  lastRunAt: Type.Optional(Type.String()),
});
export type Routine = Static<typeof Routine>;

export const Invite = record({
  id: Type.String(),
  /** A display form of the code, never the code itself. */
  hint: Type.String(),
  /** The role the invited person gets. */
  role: Role,
  invitedBy: Type.String(),
  expiresAt: Type.String(),
});
export type Invite = Static<typeof Invite>;

export const VaultEntry = record({
  id: Type.String(),
  /** The environment variable's name; fixed at creation. */
  name: Type.String(),
  /** What it is for; bots see it. */
  note: Type.String(),
  /** Every use needs an approval by the entry's owner. */
  ask: Type.Boolean(),
  botIds: Type.Array(Type.String()),
  createdBy: Type.String(),
  lastUsedAt: Type.Optional(Type.String()),
  lastUsedBy: Type.Optional(Type.String()),
});
export type VaultEntry = Static<typeof VaultEntry>;

/** The record of a workspace's key for one AI provider; the key itself stays in the cloud. */
export const ProviderKey = record({
  /** `anthropic` or another provider's id; one key per provider. */
  provider: Type.String(),
  last4: Type.String(),
  /** The models the provider offered when the key was saved. */
  models: Type.Array(Type.String()),
  /** The server address of a `custom` provider. */
  baseUrl: Type.Optional(Type.String()),
});
export type ProviderKey = Static<typeof ProviderKey>;

/** Euros per million tokens; null when the price is not known. */
const EurPerMillion = Type.Union([Type.Number(), Type.Null()]);

/** A Claude model offered through the maker's AI. */
export const ClaudeOffer = record({
  /** A `ulvarion/claude-…` model id. */
  id: Type.String(),
  /** The catalogue id it corresponds to. */
  model: Type.String(),
  inEur: EurPerMillion,
  outEur: EurPerMillion,
});
export type ClaudeOffer = Static<typeof ClaudeOffer>;

/** A further model offered through the maker's AI. */
export const UlvarionModel = record({ id: Type.String(), name: Type.String(), inEur: EurPerMillion, outEur: EurPerMillion });
export type UlvarionModel = Static<typeof UlvarionModel>;

/** The AI credit of the workspace owner's account. */
export const AiCredit = record({
  eur: Type.Number(),
  /** The code of the last failed purchase. */
  failed: Type.Optional(Type.String()),
  /** Euros bought at once. */
  blockEur: Type.Number(),
  purchases: Type.Array(record({ at: Type.String(), eur: Type.Number() })),
});
export type AiCredit = Static<typeof AiCredit>;

/** AI through the maker's account. */
export const UlvarionAi = record({
  /** The maker's AI can be used now. */
  available: Type.Boolean(),
  claude: Type.Array(ClaudeOffer),
  /** Further models are offered (`GET /api/ulvarion-ai/models`). */
  more: Type.Boolean(),
  credit: Type.Optional(AiCredit),
});
export type UlvarionAi = Static<typeof UlvarionAi>;

/** How the memory came about: a person added it by hand, or a bot kept it from a chat. */
export const Memory = record({
  id: Type.String(),
  text: Type.String(),
  /** Only for the person who added it, used only in that person's direct chat. */
  private: Type.Boolean(),
  addedBy: record({ kind: Type.String(), id: Type.String() }),
  /** The chat it came from. */
  chat: Type.Optional(record({ id: Type.String(), kind: Type.String(), title: TextPair })),
  createdAt: Type.String(),
});
export type Memory = Static<typeof Memory>;

/** Something a bot will come back to at a set time. */
export const Followup = record({ id: Type.String(), note: Type.String(), dueAt: Type.String(), chatId: Type.String() });
export type Followup = Static<typeof Followup>;

/** The remote browser's latest picture. */
export const BrowserFrame = record({
  url: Type.String(),
  title: Type.String(),
  /** Changes with every new picture. */
  at: Type.Union([Type.String(), Type.Number()]),
  by: record({ kind: Type.Enum(['bot', 'person']), id: Type.String() }),
});
export type BrowserFrame = Static<typeof BrowserFrame>;

/** Who holds the remote browser. */
export const BrowserControl = record({ accountId: Type.String(), name: Type.String() });
export type BrowserControl = Static<typeof BrowserControl>;

/** The whole workspace as one person sees it. */
export const Bootstrap = Type.Object({
  me: Type.String(),
  role: Role,
  workspace: Workspace,
  workspaces: Type.Array(WorkspaceSummary),
  keys: Type.Array(ProviderKey),
  spend: Type.Optional(Type.Union([Spend, Type.Null()])),
  ulvarionAi: Type.Optional(Type.Union([UlvarionAi, Type.Null()])),
  hubWrite: Type.Optional(Type.Boolean()),
  botsUseHub: Type.Optional(Type.Boolean()),
  people: Type.Array(Person),
  bots: Type.Array(Bot),
  chats: Type.Array(Chat),
  /** The newest page of every chat's messages, oldest first within each chat. */
  messages: Type.Array(Message),
  calls: Type.Array(Call),
  routines: Type.Array(Routine),
  computers: Type.Array(Computer),
  invites: Type.Array(Invite),
  vault: Type.Optional(Type.Array(VaultEntry)),
});
export type Bootstrap = Static<typeof Bootstrap>;
