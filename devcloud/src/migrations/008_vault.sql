-- The vault entries that ask before every use and whose owners allowed them for this one job.
ALTER TABLE jobs ADD COLUMN vault_grants TEXT NOT NULL DEFAULT '[]';  -- JSON list of entry ids
