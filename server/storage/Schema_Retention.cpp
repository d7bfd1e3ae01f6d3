#include "storage/Schema.h"

namespace solvane::server {

// Schema version 9: retention, and the prune that removes what it lets go.
//
// retention holds the server default (policy 0) and one row per policy that
// sets its own rules; a NULL field of a policy's row takes the default's
// value. Counts are numbers of periods or versions, 0 sets no rule;
// keep_within is in seconds; bin_days 0 keeps the recycle bin for ever.
// With no keep rule at all every version is kept (the default).
//
// blobs.unused_since marks a content that no version uses any more (unix
// seconds): the prune deletes it once the mark is older than its grace
// period. A version that comes to use the content clears the mark, in the
// statement that inserts it.
//
// prune_runs records each prune that removed something or tried to: when it
// ran, how long it took and what it freed.
const SchemaMigration kRetentionMigration{9, "retention and prune", R"SQL(
CREATE TABLE retention (
  policy       INTEGER PRIMARY KEY,
  keep_last    INTEGER,
  keep_hourly  INTEGER,
  keep_daily   INTEGER,
  keep_weekly  INTEGER,
  keep_monthly INTEGER,
  keep_yearly  INTEGER,
  keep_within  INTEGER,
  min_versions INTEGER,
  bin_days     INTEGER
);
INSERT INTO retention VALUES(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
CREATE TRIGGER retention_policy_removed AFTER DELETE ON policies
BEGIN
  DELETE FROM retention WHERE policy = OLD.id;
END;
ALTER TABLE blobs ADD COLUMN unused_since INTEGER;
CREATE INDEX blobs_unused ON blobs(unused_since) WHERE unused_since IS NOT NULL;
CREATE TRIGGER blobs_used_again AFTER INSERT ON versions
BEGIN
  UPDATE blobs SET unused_since = NULL
    WHERE sha256 = NEW.sha256 AND unused_since IS NOT NULL;
END;
CREATE TABLE prune_runs (
  id              INTEGER PRIMARY KEY,
  started_at      TEXT NOT NULL,
  seconds         REAL NOT NULL,
  versions        INTEGER NOT NULL,
  version_bytes   INTEGER NOT NULL,
  bin_deletions   INTEGER NOT NULL,
  contents_freed  INTEGER NOT NULL,
  bytes_freed     INTEGER NOT NULL,
  packs_rewritten INTEGER NOT NULL DEFAULT 0,
  pack_bytes_freed INTEGER NOT NULL DEFAULT 0
);
)SQL"};

}  // namespace solvane::server
