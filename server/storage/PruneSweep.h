#pragma once
// Steps 3 and 4 of the prune (storage/Prune.h): marking contents no version
// uses, and deleting those marked for longer than the grace period.

#include <cstdint>
#include <set>
#include <string>

#include "storage/BlobStore.h"
#include "storage/Database.h"
#include "storage/Prune.h"

namespace solvane::server {

// Marks those of `sha256s` that no version uses, unless marked already.
// REQUIRES the caller's transaction: the one that deleted their versions.
void MarkIfUnused(Database& db, const std::set<std::string>& sha256s, std::int64_t now,
                  TPruneReport& report);
// Marks every content no version uses and none marked yet (left so by a
// crash or by an older release), a page of rows per transaction.
void MarkUnusedContents(Database& db, std::int64_t now, TPruneReport& report);
// Deletes the contents marked at `cutoff` or earlier that still no version
// uses, a page per transaction; counts the ones marked later as waiting.
void SweepContents(Database& db, IBlobStore& blobs, std::int64_t cutoff, TPruneReport& report);

}  // namespace solvane::server
