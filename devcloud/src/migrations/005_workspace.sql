-- The workspace's own settings, its people's invites, routines, the vault and sealed AI keys.
ALTER TABLE workspaces ADD COLUMN wake_model TEXT;
ALTER TABLE workspaces ADD COLUMN ai_limit_eur REAL;

-- Settings of one person, the same in every workspace.
CREATE TABLE person_settings (
  person_id TEXT PRIMARY KEY REFERENCES people(id) ON DELETE CASCADE,
  bots_use_hub INTEGER NOT NULL DEFAULT 0
);

-- An invite code is shown once and kept only as a hash; it is used at most once.
CREATE TABLE invites (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  code_hash TEXT NOT NULL UNIQUE,
  hint TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('admin', 'member')),
  invited_by TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used_at INTEGER,
  created_at INTEGER NOT NULL
);
CREATE INDEX invites_workspace ON invites(workspace_id);

CREATE TABLE routines (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  bot_id TEXT NOT NULL REFERENCES bots(id) ON DELETE CASCADE,
  chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
  title TEXT NOT NULL,   -- JSON text pair
  prompt TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('hourly', 'daily', 'weekdays', 'weekly')),
  time TEXT NOT NULL,
  day INTEGER NOT NULL CHECK (day BETWEEN 0 AND 6),
  enabled INTEGER NOT NULL DEFAULT 1,
  next_run_at INTEGER,   -- epoch ms; NULL while paused
  last_status TEXT CHECK (last_status IN ('running', 'done', 'failed')),
  last_run_at INTEGER,
  created_by TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX routines_due ON routines(enabled, next_run_at);

-- Values are encrypted (AES-256-GCM) with the cloud's own key file; never read back by a route.
CREATE TABLE vault_entries (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  value_sealed TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  ask INTEGER NOT NULL DEFAULT 1,
  bot_ids TEXT NOT NULL DEFAULT '[]',  -- JSON list of bot ids
  created_by TEXT NOT NULL,
  last_used_at INTEGER,
  last_used_by TEXT,
  created_at INTEGER NOT NULL,
  UNIQUE (workspace_id, name)
);

-- The key itself, encrypted like vault values, beside its record.
ALTER TABLE provider_keys ADD COLUMN key_sealed TEXT;

-- Integrations live at the hub; the dev cloud's hub keeps its demo ones here.
CREATE TABLE hub_integrations (
  id TEXT PRIMARY KEY,
  person_id TEXT NOT NULL REFERENCES people(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  type_name TEXT NOT NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  preset TEXT,           -- NULL: the kind sets no separate permissions
  last_used_at INTEGER,
  position INTEGER NOT NULL
);
