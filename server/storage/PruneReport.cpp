// How a prune's outcome is told: the administrator's report, the log line
// and the record of the last run.

#include <iomanip>
#include <sstream>

#include "storage/Prune.h"

namespace solvane::server {

namespace {

void WriteUser(std::ostream& os, const std::string& user, const TUserPruned& u, bool dryRun) {
  os << (dryRun ? "would remove: user " : "removed: user ") << user << ", " << u.versions
     << " versions, " << u.bytes << " bytes";
  if (u.binDeletions) os << ", " << u.binDeletions << " deletions from the recycle bin";
  os << "\n";
}

}  // namespace

void WritePruneReport(const TPruneReport& report, bool dryRun, std::ostream& os) {
  for (const auto& [user, u] : report.users)
    if (u.versions || u.binDeletions) WriteUser(os, user, u, dryRun);
  const TUserPruned total = report.Total();
  if (dryRun) {
    os << "dry run: " << total.versions << " versions (" << total.bytes
       << " bytes) would be removed; nothing was changed\n";
    return;
  }
  os << PruneSummary(report) << "\n";
}

std::string PruneSummary(const TPruneReport& r) {
  const TUserPruned total = r.Total();
  std::ostringstream os;
  os << "prune: " << total.versions << " versions (" << total.bytes << " bytes) and "
     << total.binDeletions << " recycle-bin deletions removed, " << r.contentsFreed << " contents ("
     << r.bytesFreed << " bytes) freed, " << r.compaction.packsRewritten << " packs rewritten ("
     << r.compaction.bytesFreed << " bytes freed), " << r.contentsWaiting
     << " unused contents wait for their grace period, " << std::fixed << std::setprecision(2)
     << r.seconds << " s" << (r.cancelled ? " (stopped early)" : "");
  return os.str();
}

std::optional<TLastPrune> LastPrune(Database& db) {
  auto lock = db.Lock();
  Statement st(db,
               "SELECT started_at, seconds, versions, version_bytes, bin_deletions, "
               "contents_freed, bytes_freed, packs_rewritten, pack_bytes_freed FROM prune_runs "
               "ORDER BY id DESC LIMIT 1");
  if (!st.Step()) return std::nullopt;
  TLastPrune last;
  last.startedAt = st.Text(0);
  last.seconds = std::stod(st.Text(1));
  last.versions = st.Int(2);
  last.versionBytes = st.Int(3);
  last.binDeletions = st.Int(4);
  last.contentsFreed = st.Int(5);
  last.bytesFreed = st.Int(6);
  last.packsRewritten = st.Int(7);
  last.packBytesFreed = st.Int(8);
  return last;
}

TUnusedContents UnusedContents(Database& db) {
  auto lock = db.Lock();
  Statement st(db,
               "SELECT COUNT(*), COALESCE(SUM(size), 0) FROM blobs WHERE unused_since IS NOT NULL");
  if (!st.Step()) return {};
  return {st.Int(0), st.Int(1)};
}

}  // namespace solvane::server
