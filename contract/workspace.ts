// The workspace's calls: team and invites, settings, routines, vault, AI keys and
// spend, and integrations. Bodies are closed like every other call's.
import Type, { type Static } from 'typebox';
import {
  AI_LIMIT_MAX,
  AI_LIMIT_MIN,
  BLOCK_SIZES,
  INVITE_CODE_MAX,
  PERMISSION_PRESETS,
  ROUTINE_PROMPT_MAX,
  ROUTINE_TITLE_MAX,
  VAULT_NAME_MAX,
  VAULT_NOTE_MAX,
  VAULT_VALUE_MAX,
  VAULT_VALUE_MIN,
  WORKSPACE_NAME_MAX,
} from './limits.js';
import { Bootstrap, ProviderKey, Routine, VaultEntry, Workspace } from './records.js';
import { body, closed, visibleText } from './schema.js';

const record = Type.Object;
const open = { additionalProperties: true } as const;

// The whole workspace

export const GetBootstrap = { answer: Bootstrap };

// Team and invites

/** The roles an invite or a role change may give; nobody is made owner. */
const GivenRole = Type.Enum(['admin', 'member']);

export const CreateInvite = {
  body: body({ role: GivenRole }, closed),
  /** The code is shown only in this answer; the cloud keeps a hash. */
  answer: Type.Object({ code: Type.String() }),
};

export const JoinWorkspace = {
  body: body({ code: Type.String({ minLength: 1, maxLength: INVITE_CODE_MAX }) }, closed),
  answer: Type.Object({ workspace: Workspace }),
};

export const ChangeRole = {
  body: body({ role: GivenRole }, closed),
};

export const UpdateWorkspace = {
  body: body(
    {
      name: Type.Optional(visibleText(WORKSPACE_NAME_MAX)),
      /** An IANA time zone name; the cloud checks that it knows it. */
      timeZone: Type.Optional(Type.String({ minLength: 1, maxLength: 64 })),
      wakeModel: Type.Optional(Type.Union([Type.String({ minLength: 1, maxLength: 200, pattern: '^[\\w.:/-]+$' }), Type.Null()])),
      aiBlockEur: Type.Optional(Type.Enum([...BLOCK_SIZES])),
      aiLimitEur: Type.Optional(Type.Union([Type.Number({ minimum: AI_LIMIT_MIN, maximum: AI_LIMIT_MAX }), Type.Null()])),
    },
    closed,
  ),
};

export const UpdateMe = {
  body: body({ botsUseHub: Type.Optional(Type.Boolean()) }, closed),
};

// Routines

const RoutineKind = Type.Enum(['hourly', 'daily', 'weekdays', 'weekly']);
const RoutineTime = Type.String({ pattern: '^([01]\\d|2[0-3]):[0-5]\\d$' });
const RoutineDay = Type.Integer({ minimum: 0, maximum: 6 });

export const CreateRoutine = {
  body: body(
    {
      botId: Type.String({ minLength: 1, maxLength: 64 }),
      /** Without it, the person's direct chat with the bot. */
      chatId: Type.Optional(Type.String({ minLength: 1, maxLength: 64 })),
      title: visibleText(ROUTINE_TITLE_MAX),
      prompt: visibleText(ROUTINE_PROMPT_MAX),
      kind: RoutineKind,
      time: RoutineTime,
      day: RoutineDay,
    },
    closed,
  ),
  answer: Type.Object({ routine: Routine }),
};

export const EditRoutine = {
  body: body(
    {
      title: Type.Optional(visibleText(ROUTINE_TITLE_MAX)),
      prompt: Type.Optional(visibleText(ROUTINE_PROMPT_MAX)),
      kind: Type.Optional(RoutineKind),
      time: Type.Optional(RoutineTime),
      day: Type.Optional(RoutineDay),
      enabled: Type.Optional(Type.Boolean()),
    },
    closed,
  ),
  answer: Type.Object({ routine: Routine }),
};

// Vault

const VaultBots = Type.Array(Type.String({ minLength: 1, maxLength: 64 }), { maxItems: 100, uniqueItems: true });
const VaultValue = Type.String({ minLength: VAULT_VALUE_MIN, maxLength: VAULT_VALUE_MAX });

export const ListVault = { answer: Type.Object({ entries: Type.Array(VaultEntry) }) };

export const CreateVaultEntry = {
  body: body(
    {
      /** Checked by the cloud itself, which answers `invalid_name`, `reserved_name` or `name_taken`. */
      name: Type.String({ maxLength: VAULT_NAME_MAX }),
      value: VaultValue,
      note: Type.String({ maxLength: VAULT_NOTE_MAX }),
      ask: Type.Boolean(),
      botIds: VaultBots,
    },
    closed,
  ),
  answer: Type.Object({ entry: VaultEntry }),
};

export const EditVaultEntry = {
  body: body(
    {
      note: Type.Optional(Type.String({ maxLength: VAULT_NOTE_MAX })),
      ask: Type.Optional(Type.Boolean()),
      botIds: Type.Optional(VaultBots),
      /** Only when a new value replaces the stored one. */
      value: Type.Optional(VaultValue),
    },
    closed,
  ),
  answer: Type.Object({ entry: VaultEntry }),
};

// AI keys and spend

export const ByProvider = Type.Object({ provider: Type.String({ pattern: '^[a-z][a-z0-9-]{1,31}$' }) });

export const SaveKey = {
  body: body({ key: Type.String({ minLength: 1, maxLength: 500 }), baseUrl: Type.Optional(Type.String({ maxLength: 300 })) }, closed),
  answer: ProviderKey,
};

export const SpendRow = record(
  {
    botId: Type.String(),
    name: Type.Union([Type.String(), Type.Null()]),
    eur: Type.Union([Type.Number(), Type.Null()]),
    tokens: Type.Number(),
  },
  open,
);

export const SpendModel = record(
  {
    provider: Type.String(),
    model: Type.String(),
    name: Type.Optional(Type.String()),
    eur: Type.Union([Type.Number(), Type.Null()]),
    tokens: Type.Number(),
  },
  open,
);

export const SpendReport = record(
  {
    /** YYYY-MM */
    month: Type.String(),
    eur: Type.Number(),
    limitEur: Type.Union([Type.Number(), Type.Null()]),
    ulvarion: Type.Optional(record({ eur: Type.Number(), defaultLimitEur: Type.Union([Type.Number(), Type.Null()]) }, open)),
    unpricedTokens: Type.Number(),
    bots: Type.Array(SpendRow),
    models: Type.Array(SpendModel),
  },
  open,
);
export type SpendReport = Static<typeof SpendReport>;

export const GetSpend = { answer: SpendReport };

// Integrations (relayed to the hub)

export const Integration = record(
  {
    id: Type.String(),
    name: Type.String(),
    typeName: Type.String(),
    isActive: Type.Boolean(),
    lastUsedAt: Type.Optional(Type.String()),
  },
  open,
);
export type Integration = Static<typeof Integration>;

export const IntegrationAccess = Type.Enum(['read', 'write', 'delete', 'admin']);
export type IntegrationAccess = Static<typeof IntegrationAccess>;

export const IntegrationAction = record(
  { name: Type.String(), title: Type.String(), description: Type.String(), access: IntegrationAccess, permitted: Type.Boolean() },
  open,
);
export type IntegrationAction = Static<typeof IntegrationAction>;

export const IntegrationPermissions = record(
  {
    preset: Type.String(),
    presets: Type.Record(Type.String(), record({ disabled: Type.Boolean() }, open)),
    invalid: Type.Boolean(),
    allowed: Type.Number(),
    total: Type.Number(),
  },
  open,
);
export type IntegrationPermissions = Static<typeof IntegrationPermissions>;

export const ListIntegrations = { answer: Type.Object({ integrations: Type.Array(Integration), write: Type.Boolean() }) };
export const ListIntegrationActions = { answer: Type.Object({ actions: Type.Array(IntegrationAction), unavailable: Type.Boolean() }) };
export const GetIntegrationPermissions = { answer: Type.Object({ permissions: Type.Union([IntegrationPermissions, Type.Null()]) }) };
export const SetIntegrationPermissions = {
  body: body({ preset: Type.Enum([...PERMISSION_PRESETS]) }, closed),
  answer: Type.Object({ permissions: Type.Union([IntegrationPermissions, Type.Null()]) }),
};
export const TestIntegration = { answer: Type.Object({ ok: Type.Boolean(), message: Type.String() }) };
