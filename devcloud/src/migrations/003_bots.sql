-- AI keys and the maker's AI, and what a bot keeps: memories, follow-ups, its phone number.

-- The record of a workspace's key for one provider; the key itself never reaches this cloud.
CREATE TABLE provider_keys (
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  last4 TEXT NOT NULL,
  models TEXT NOT NULL DEFAULT '[]',  -- JSON list of model names
  base_url TEXT,
  PRIMARY KEY (workspace_id, provider)
);

-- The maker's AI for a workspace; a workspace without a row has it available with no credit.
CREATE TABLE ulvarion_ai (
  workspace_id TEXT PRIMARY KEY REFERENCES workspaces(id) ON DELETE CASCADE,
  available INTEGER NOT NULL DEFAULT 1,
  more INTEGER NOT NULL DEFAULT 1,
  credit_eur REAL NOT NULL DEFAULT 0,
  block_eur REAL NOT NULL DEFAULT 20
);

CREATE TABLE memories (
  id TEXT PRIMARY KEY,
  bot_id TEXT NOT NULL REFERENCES bots(id) ON DELETE CASCADE,
  text TEXT NOT NULL,
  private INTEGER NOT NULL DEFAULT 0,
  -- who added it: 'person' (by hand) or 'bot' (kept from a chat), and their id
  added_kind TEXT NOT NULL,
  added_by TEXT NOT NULL,
  -- the person a private memory belongs to
  person_id TEXT REFERENCES people(id) ON DELETE CASCADE,
  chat_id TEXT REFERENCES chats(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  CHECK ((private = 1) = (person_id IS NOT NULL))
);
CREATE INDEX memories_bot ON memories(bot_id, created_at);

CREATE TABLE followups (
  id TEXT PRIMARY KEY,
  bot_id TEXT NOT NULL REFERENCES bots(id) ON DELETE CASCADE,
  chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
  note TEXT NOT NULL,
  due_at TEXT NOT NULL
);
CREATE INDEX followups_bot ON followups(bot_id, due_at);

-- The numbers of a person's Ulvarion account.
CREATE TABLE phone_numbers (
  id INTEGER PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES people(id) ON DELETE CASCADE,
  number TEXT NOT NULL UNIQUE,
  label TEXT NOT NULL DEFAULT '',
  outbound INTEGER NOT NULL DEFAULT 1
);

-- A bot's number: one number belongs to one bot at a time.
CREATE TABLE bot_phones (
  bot_id TEXT PRIMARY KEY REFERENCES bots(id) ON DELETE CASCADE,
  number_id INTEGER NOT NULL UNIQUE REFERENCES phone_numbers(id) ON DELETE CASCADE,
  inbound INTEGER NOT NULL DEFAULT 0
);
