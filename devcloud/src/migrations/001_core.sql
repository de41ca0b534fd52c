-- People, workspaces and sign-in.
CREATE TABLE people (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL
);

CREATE TABLE workspaces (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  time_zone TEXT NOT NULL,
  owner_id TEXT NOT NULL REFERENCES people(id),
  created_at INTEGER NOT NULL
);

CREATE TABLE memberships (
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  person_id TEXT NOT NULL REFERENCES people(id) ON DELETE CASCADE,
  role TEXT NOT NULL CHECK (role IN ('owner', 'admin', 'member')),
  joined_at INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, person_id)
);

-- One browser sign-in attempt. The code is kept only as a hash.
CREATE TABLE logins (
  id TEXT PRIMARY KEY,
  challenge TEXT NOT NULL,
  return_to TEXT NOT NULL,
  state TEXT NOT NULL DEFAULT 'open' CHECK (state IN ('open', 'allowed', 'denied', 'used')),
  email TEXT,
  code_hash TEXT,
  code_issued_at INTEGER,
  created_at INTEGER NOT NULL
);

CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  person_id TEXT NOT NULL REFERENCES people(id) ON DELETE CASCADE,
  device TEXT NOT NULL,
  created_at INTEGER NOT NULL
);

-- Computers and their jobs. The runner key is kept only as a hash.
CREATE TABLE computers (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  created_by TEXT NOT NULL,
  key_hash TEXT NOT NULL UNIQUE,
  status TEXT NOT NULL DEFAULT 'offline' CHECK (status IN ('online', 'offline')),
  host TEXT NOT NULL DEFAULT '',
  os TEXT NOT NULL DEFAULT '',
  docker INTEGER NOT NULL DEFAULT 0,
  version TEXT NOT NULL DEFAULT '',
  cpu INTEGER NOT NULL DEFAULT 0,
  ram TEXT NOT NULL DEFAULT '',
  last_seen TEXT,
  created_at INTEGER NOT NULL
);

CREATE TABLE bots (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  role TEXT NOT NULL,          -- JSON text pair
  instructions TEXT NOT NULL,  -- JSON text pair
  shape TEXT NOT NULL,
  color TEXT NOT NULL,
  model TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'idle',
  computer_id TEXT REFERENCES computers(id) ON DELETE SET NULL,
  ask_commands INTEGER NOT NULL DEFAULT 1,
  ask_writes INTEGER NOT NULL DEFAULT 1,
  ask_memory INTEGER NOT NULL DEFAULT 0,
  always_ask TEXT NOT NULL DEFAULT '[]',  -- JSON list of texts
  always_on INTEGER NOT NULL DEFAULT 0,
  lang TEXT NOT NULL DEFAULT 'de' CHECK (lang IN ('de', 'en')),
  pinned INTEGER NOT NULL DEFAULT 0,
  created_by TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX bots_workspace ON bots(workspace_id);

-- A direct chat belongs to one person and one bot; a group is seen by the whole workspace.
CREATE TABLE chats (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('bot', 'group')),
  title TEXT NOT NULL,   -- JSON text pair
  topic TEXT,            -- JSON text pair or NULL
  person_id TEXT REFERENCES people(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  CHECK ((kind = 'bot') = (person_id IS NOT NULL))
);
CREATE INDEX chats_workspace ON chats(workspace_id);

CREATE TABLE chat_bots (
  chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
  bot_id TEXT NOT NULL REFERENCES bots(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  PRIMARY KEY (chat_id, bot_id)
);

-- `at` is an ISO time stamp, strictly increasing across the server, so paging by it is exact.
CREATE TABLE messages (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
  author TEXT NOT NULL,
  kind TEXT NOT NULL,
  body TEXT NOT NULL,    -- JSON object with the fields of the kind
  at TEXT NOT NULL
);
CREATE INDEX messages_chat_at ON messages(chat_id, at);

-- What a bot does once its approval message is approved.
CREATE TABLE approvals (
  id TEXT PRIMARY KEY,
  message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  bot_id TEXT NOT NULL REFERENCES bots(id) ON DELETE CASCADE,
  chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
  task TEXT NOT NULL,    -- JSON
  expires_at INTEGER NOT NULL
);

CREATE TABLE calls (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  bot_id TEXT NOT NULL REFERENCES bots(id) ON DELETE CASCADE,
  chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
  direction TEXT NOT NULL CHECK (direction IN ('in', 'out')),
  counterpart TEXT NOT NULL,
  number TEXT NOT NULL,
  state TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  seconds INTEGER NOT NULL DEFAULT 0,
  task TEXT NOT NULL,        -- JSON text pair
  result TEXT NOT NULL,      -- JSON text pair
  transcript TEXT NOT NULL,  -- JSON list
  at TEXT NOT NULL
);

CREATE TABLE jobs (
  id TEXT PRIMARY KEY,
  computer_id TEXT NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
  command TEXT NOT NULL,
  timeout_ms INTEGER NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('queued', 'running', 'done')),
  exit_code INTEGER,
  message_id TEXT,   -- the steps message that shows the job in its chat
  created_at INTEGER NOT NULL
);
CREATE INDEX jobs_queue ON jobs(computer_id, state);
