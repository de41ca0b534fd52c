-- The bot whose command a job is: the runner keeps each bot's files apart.
ALTER TABLE jobs ADD COLUMN bot_id TEXT;
