-- Who started a group: listed first among its people, and allowed to delete it.
ALTER TABLE chats ADD COLUMN created_by TEXT REFERENCES people(id) ON DELETE SET NULL;
