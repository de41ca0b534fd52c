-- The vault entries that ask before every use and whose owners allowed them for this one job.
ALTER TABLE jobs ADD COLUMN vault_grants TEXT NOT NULL DEFAULT '[]';  -- JSON list of entry ids

-- The maker's AI credit: the code of the last failed purchase, and every purchase.
ALTER TABLE ulvarion_ai ADD COLUMN failed TEXT;
UPDATE ulvarion_ai SET block_eur = 5 WHERE block_eur NOT IN (2, 5, 10);
CREATE TABLE credit_purchases (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  eur REAL NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX credit_purchases_by_workspace ON credit_purchases(workspace_id, at);
