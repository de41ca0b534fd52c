// The limits and rules both sides check: plain values and functions without any
// import, so the page can take them as values without taking the schemas too.

// Chats and messages

export const MESSAGE_TEXT_MAX = 8000;
export const CHAT_TITLE_MAX = 60;
export const CHAT_TOPIC_MAX = 200;

// Bots

export const BOT_NAME_MAX = 16;
export const BOT_ROLE_MAX = 80;
export const BOT_INSTRUCTIONS_MAX = 8000;
/** The rules a bot always asks about: how many, and how long each. */
export const ASK_RULES_MAX = 20;
export const ASK_RULE_MAX = 200;

/** The longest memory a person adds by hand. */
export const MEMORY_TEXT_MAX = 500;
/** The most memories one bot keeps. */
export const MEMORIES_MAX = 200;

// Computers and their remote browser

export const COMPUTER_NAME_MAX = 40;
/** The page the runner's browser shows is this big; clicks are in its space. */
export const PAGE_WIDTH = 1280;
export const PAGE_HEIGHT = 800;
export const TYPE_TEXT_MAX = 1000;
export const ADDRESS_MAX = 2000;

// The runner's protocol

/** Longest output line; the runner cuts its lines to this. */
export const OUTPUT_LINE_MAX = 4000;
/** Most lines in one record of the upload. */
export const UPLOAD_RECORD_LINES = 2000;
/** The longest record of the upload the cloud takes, as JSON; a runner keeps its records well below it. */
export const UPLOAD_RECORD_BYTES = 1024 * 1024;
/** An upload's id: the runner names it once for its whole run, so the cloud knows a resent record. */
export const UPLOAD_ID_PATTERN = '^[A-Za-z0-9_-]{16,64}$';
/** What stands in a command's output where a vault value was. */
export const vaultMarker = (name: string) => `[TRESOR:${name}]`;

// Workspace

export const WORKSPACE_NAME_MAX = 60;
export const INVITE_CODE_MAX = 40;
/** Block sizes of AI credit, in euros. */
export const BLOCK_SIZES = [2, 5, 10] as const;
export const AI_LIMIT_MIN = 1;
export const AI_LIMIT_MAX = 100_000;

export const ROUTINE_TITLE_MAX = 80;
export const ROUTINE_PROMPT_MAX = 4000;
/** The minutes an hourly routine may run at. */
export const ROUTINE_HOURLY_MINUTES = ['00', '05', '10', '15', '20', '30', '40', '45', '50'] as const;

export const PERMISSION_PRESETS = ['read', 'read_write', 'full'] as const;
export type PermissionPreset = (typeof PERMISSION_PRESETS)[number];

// Vault

export const VAULT_NAME_MAX = 64;
export const VAULT_VALUE_MIN = 4;
export const VAULT_VALUE_MAX = 8000;
export const VAULT_NOTE_MAX = 200;
export const VAULT_LIMIT = 100;

/** A vault name: capitals, digits and `_`, starting with a capital. */
export const VAULT_NAME_RULE = new RegExp(`^[A-Z][A-Z0-9_]{1,${VAULT_NAME_MAX - 1}}$`);
/** Names the computer needs itself; so are all names starting with `MARN_`. */
export const VAULT_RESERVED_NAMES: readonly string[] = [
  'PATH',
  'HOME',
  'USER',
  'LOGNAME',
  'SHELL',
  'PWD',
  'OLDPWD',
  'LANG',
  'TERM',
  'CI',
  'TMPDIR',
  'HOSTNAME',
  'NODE_OPTIONS',
  'NPM_CONFIG_PREFIX',
  'LD_PRELOAD',
  'LD_LIBRARY_PATH',
  'BASH_ENV',
  'ENV',
  'IFS',
  'PS4',
  'PROMPT_COMMAND',
];
const RESERVED = new Set(VAULT_RESERVED_NAMES);

/** The code a vault name fails with, or undefined when it may be used. */
export function vaultNameProblem(name: string): 'invalid_name' | 'reserved_name' | undefined {
  if (!VAULT_NAME_RULE.test(name)) return 'invalid_name';
  if (RESERVED.has(name) || name.startsWith('MARN_')) return 'reserved_name';
  return undefined;
}

// Failures

/** The codes a failure's `error` field carries. */
export const FAILURE_CODES = [
  'already_decided',
  'already_member',
  'bad_request',
  'expired',
  'forbidden',
  'hub_outdated',
  'hub_refused',
  'hub_unauthorized',
  'hub_unreachable',
  'in_control',
  'internal',
  'invalid_base_url',
  'invalid_code',
  'invalid_grant',
  'invalid_host',
  'invalid_input',
  'invalid_json',
  'invalid_key',
  'invalid_name',
  'limit_reached',
  'method_not_allowed',
  'name_taken',
  'no_browser',
  'no_number',
  'no_permissions',
  'no_transcription_key',
  'not_answering',
  'not_configured',
  'not_found',
  'not_in_control',
  'number_in_use',
  'preset_disabled',
  'provider_failed',
  'reserved_name',
  'too_large',
  'too_many',
  'too_many_requests',
  'unauthorized',
  'unreachable',
  'unsupported_media_type',
] as const;
export type FailureCode = (typeof FAILURE_CODES)[number];

const KNOWN_FAILURES = new Set<string>(FAILURE_CODES);

export const isFailureCode = (code: unknown): code is FailureCode => typeof code === 'string' && KNOWN_FAILURES.has(code);
