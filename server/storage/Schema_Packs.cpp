#include "storage/Schema.h"

namespace solvane::server {

// Schema version 8: small contents in pack files.
//
// A content below the pack threshold is an entry of a pack file
// (packs/NNNNNNNN.pack): blobs.pack_id and pack_offset (where its header
// starts) say where; a content without pack_id is a blob file, as before.
// packs.size is how far the pack's entries are committed (bytes after it
// are cut off when the pack is next opened); live is the bytes (headers
// included, 56 each) of the entries a blobs row points at, kept by the
// triggers below in the statement that changes the row, so a pack's dead
// bytes are size - live whoever removes or moves a content. state: 0 open
// (a writer may append), 1 sealed, 2 being deleted (its entries moved).
// Pack numbers are never used twice (AUTOINCREMENT): a process may still
// hold a deleted pack open under its number.
const SchemaMigration kPacksMigration{8, "pack files", R"SQL(
CREATE TABLE packs (
  id       INTEGER PRIMARY KEY AUTOINCREMENT,
  size     INTEGER NOT NULL DEFAULT 0,
  live     INTEGER NOT NULL DEFAULT 0,
  state    INTEGER NOT NULL DEFAULT 0,
  created  TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
ALTER TABLE blobs ADD COLUMN pack_id INTEGER REFERENCES packs(id);
ALTER TABLE blobs ADD COLUMN pack_offset INTEGER;
CREATE INDEX blobs_pack ON blobs(pack_id) WHERE pack_id IS NOT NULL;
CREATE TRIGGER packs_entry_added AFTER INSERT ON blobs WHEN NEW.pack_id IS NOT NULL
BEGIN
  UPDATE packs SET live = live + NEW.size + 56 WHERE id = NEW.pack_id;
END;
CREATE TRIGGER packs_entry_removed AFTER DELETE ON blobs WHEN OLD.pack_id IS NOT NULL
BEGIN
  UPDATE packs SET live = live - OLD.size - 56 WHERE id = OLD.pack_id;
END;
CREATE TRIGGER packs_entry_moved AFTER UPDATE OF pack_id, pack_offset, size ON blobs
BEGIN
  UPDATE packs SET live = live - OLD.size - 56 WHERE id = OLD.pack_id;
  UPDATE packs SET live = live + NEW.size + 56 WHERE id = NEW.pack_id;
END;
)SQL"};

}  // namespace solvane::server
