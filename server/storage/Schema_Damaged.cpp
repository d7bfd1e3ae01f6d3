#include "storage/Schema.h"

namespace solvane::server {

// Schema version 6: contents found damaged, and their heals.
//
// A blob whose bytes no longer match its hash or recorded size (found by a
// download or by the store check) is marked with damaged_at and what was
// found; a check of an unchanged file whose newest version uses it asks for
// the file again. The upload that brings those bytes replaces the blob file,
// clears the mark and adds a row to blob_heals, which the next store check
// reports once (reported). replaced_count counts the replacements of the
// blob file, so a damage found on bytes read before a replacement does not
// mark the new file.
const SchemaMigration kDamagedMigration{6, "damaged contents", R"SQL(
ALTER TABLE blobs ADD COLUMN damaged_at TEXT;
ALTER TABLE blobs ADD COLUMN damage TEXT NOT NULL DEFAULT '';
ALTER TABLE blobs ADD COLUMN replaced_count INTEGER NOT NULL DEFAULT 0;
CREATE INDEX blobs_damaged ON blobs(damaged_at) WHERE damaged_at IS NOT NULL;
CREATE TABLE blob_heals (
  id          INTEGER PRIMARY KEY,
  sha256      TEXT NOT NULL,
  size        INTEGER NOT NULL,
  damaged_at  TEXT NOT NULL,
  damage      TEXT NOT NULL,
  healed_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  healed_by   TEXT NOT NULL,
  reported    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX blob_heals_unreported ON blob_heals(id) WHERE reported = 0;
)SQL"};

}  // namespace solvane::server
