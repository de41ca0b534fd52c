-- Who approved an outgoing call.
ALTER TABLE calls ADD COLUMN placed_by TEXT;
