-- Every reply a bot was charged for, priced when it was written: deleting the bot or giving
-- it another model later leaves the month's spend as it was.
CREATE TABLE ai_charges (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  bot_id TEXT NOT NULL,
  model TEXT NOT NULL,
  tokens INTEGER NOT NULL,
  eur REAL,  -- null when the model's price is unknown
  at INTEGER NOT NULL
);
CREATE INDEX ai_charges_by_month ON ai_charges(workspace_id, at);
