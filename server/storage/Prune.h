#pragma once
// The prune: applies retention, then removes what no version uses any more,
// mark and sweep, in small transactions so that backups, checks and
// restores go on at full speed meanwhile.
//
//  1. Deletions in the recycle bin older than their user's bin_days are
//     deleted with their objects and versions.
//  2. Each file's versions that retention does not keep are deleted.
//  3. A content no version uses is marked with the time (in the transaction
//     that deleted its last version; contents left unused by anything else,
//     a crash among them, are found and marked too). A version that comes to
//     use it clears the mark.
//  4. A content marked for longer than the grace period is deleted: its row
//     and its bytes, in one transaction that first makes sure no version
//     uses it. A packed content's entry is dead from then on.
//  5. Packs whose dead share passes the threshold, or that are small, are
//     rewritten without their dead entries (storage/PackCompaction.h),
//     capped in bytes per run.
// Every step commits on its own, so kill -9 between any two leaves a store
// whose versions all have their contents; the next prune goes on from there.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "storage/BlobStore.h"
#include "storage/Database.h"
#include "storage/PackCompaction.h"
#include "storage/PackStore.h"

namespace solvane::server {

struct TPruneOptions {
  // Counts what would go and changes nothing.
  bool dryRun = false;
  // How long a content stays marked unused before it is deleted: longer
  // than any upload takes between finding the content stored and recording
  // its version.
  std::chrono::seconds grace{3600};
  // Receives a line when a step begins.
  std::function<void(const std::string&)> progress;
  // Polled between pages; true ends the run early, after the page in
  // progress (what was committed stays).
  std::function<bool()> cancelled;
  // Which packs are rewritten, and how much at most per run.
  TCompactLimits compaction;
};

struct TUserPruned {
  std::int64_t versions = 0;
  std::int64_t bytes = 0;         // of the versions: what the user's used space loses
  std::int64_t binDeletions = 0;  // deletions that left the recycle bin
};

struct TPruneReport {
  std::map<std::string, TUserPruned> users;
  std::int64_t contentsMarked = 0;
  std::int64_t contentsFreed = 0;
  std::int64_t bytesFreed = 0;
  std::int64_t contentsWaiting = 0;  // marked, within their grace period
  TCompactResult compaction;
  double seconds = 0;
  bool cancelled = false;

  TUserPruned Total() const;
};

// Runs a prune now. Throws DatabaseError when the database fails; what was
// committed before stays.
TPruneReport Prune(Database& db, IBlobStore& blobs, TPackStore& packs,
                   const TPruneOptions& options);

// The report as the administrator reads it: per user what went (or would),
// then the contents freed.
void WritePruneReport(const TPruneReport& report, bool dryRun, std::ostream& os);
// One line for the server's log.
std::string PruneSummary(const TPruneReport& report);

// The last prune that ran (not a dry run): when, how long, what it freed.
struct TLastPrune {
  std::string startedAt;
  double seconds = 0;
  std::int64_t versions = 0;
  std::int64_t versionBytes = 0;
  std::int64_t binDeletions = 0;
  std::int64_t contentsFreed = 0;
  std::int64_t bytesFreed = 0;
  std::int64_t packsRewritten = 0;
  std::int64_t packBytesFreed = 0;
};
std::optional<TLastPrune> LastPrune(Database& db);

// The contents marked unused, waiting for their grace period.
struct TUnusedContents {
  std::int64_t count = 0;
  std::int64_t bytes = 0;
};
TUnusedContents UnusedContents(Database& db);

}  // namespace solvane::server
