#include "storage/Schema.h"

namespace solvane::server {

// Schema version 5: how a run ended beyond its counters. A run names the
// files and folders a filter or policy left out and the files a restore
// did not overwrite, and whether it ended before its work was done (stopped,
// or the client went away) with how many queued files it left.
const SchemaMigration kRunOutcomeMigration{5, "run outcome", R"SQL(
ALTER TABLE runs ADD COLUMN file_filtered_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN file_skipped_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN file_not_done_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN interrupted INTEGER NOT NULL DEFAULT 0;
)SQL"};

}  // namespace solvane::server
