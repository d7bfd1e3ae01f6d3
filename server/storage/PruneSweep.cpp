#include "storage/PruneSweep.h"

#include <vector>

#include "storage/FileRows.h"

namespace solvane::server {

namespace {

constexpr int kMarkPage = 2000;
constexpr int kSweepPage = 64;

struct TMarked {
  std::string sha256;
  std::int64_t size = 0;
  std::int64_t since = 0;
};

// The next page of contents marked at cutoff or earlier, after (since, sha).
std::vector<TMarked> MarkedPage(Database& db, std::int64_t cutoff, const TMarked& after) {
  auto lock = db.Lock();
  Statement st(db,
               "SELECT sha256, size, unused_since FROM blobs "
               "WHERE unused_since IS NOT NULL AND unused_since <= ? "
               "AND (unused_since, sha256) > (?, ?) ORDER BY unused_since, sha256 LIMIT ?");
  st.Bind(1, cutoff).Bind(2, after.since).Bind(3, after.sha256).Bind(4, kSweepPage);
  std::vector<TMarked> page;
  while (st.Step()) page.push_back({st.Text(0), st.Int(1), st.Int(2)});
  return page;
}

// Deletes one marked content in a savepoint of the page's transaction: its
// row, then its bytes. A file that cannot be removed keeps its row.
bool SweepOne(Database& db, IBlobStore& blobs, const TMarked& m, std::int64_t cutoff) {
  Transaction one(db);
  Statement still(db,
                  "SELECT 1 FROM blobs WHERE sha256 = ? AND unused_since <= ? "
                  "AND NOT EXISTS (SELECT 1 FROM versions WHERE sha256 = ?)");
  still.Bind(1, m.sha256).Bind(2, cutoff).Bind(3, m.sha256);
  if (!still.Step()) return false;
  Statement(db, "DELETE FROM blobs WHERE sha256 = ?").Bind(1, m.sha256).Run();
  if (!blobs.Remove(m.sha256) && blobs.Has(m.sha256)) return false;
  one.Commit();
  return true;
}

}  // namespace

void MarkIfUnused(Database& db, const std::set<std::string>& sha256s, std::int64_t now,
                  TPruneReport& report) {
  Statement mark(db,
                 "UPDATE blobs SET unused_since = ? WHERE sha256 = ? AND unused_since IS NULL "
                 "AND NOT EXISTS (SELECT 1 FROM versions WHERE sha256 = ?)");
  for (const auto& sha : sha256s) {
    mark.Reset();
    mark.Bind(1, now).Bind(2, sha).Bind(3, sha).Run();
    report.contentsMarked += db.Changes();
  }
}

void MarkUnusedContents(Database& db, std::int64_t now, TPruneReport& report) {
  for (std::int64_t after = 0;;) {
    std::set<std::string> unused;
    {
      // Read first: a write transaction only for a page with something to mark.
      auto lock = db.Lock();
      Statement page(db,
                     "SELECT MAX(rowid) FROM (SELECT rowid FROM blobs WHERE rowid > ? "
                     "ORDER BY rowid LIMIT ?)");
      page.Bind(1, after).Bind(2, kMarkPage);
      if (!page.Step() || page.IsNull(0)) return;
      const std::int64_t last = page.Int(0);
      Statement st(db,
                   "SELECT sha256 FROM blobs WHERE rowid > ? AND rowid <= ? "
                   "AND unused_since IS NULL "
                   "AND NOT EXISTS (SELECT 1 FROM versions v WHERE v.sha256 = blobs.sha256)");
      st.Bind(1, after).Bind(2, last);
      while (st.Step()) unused.insert(st.Text(0));
      after = last;
    }
    if (unused.empty()) continue;
    Transaction tx(db);
    MarkIfUnused(db, unused, now, report);
    tx.Commit();
  }
}

void SweepContents(Database& db, IBlobStore& blobs, std::int64_t cutoff, TPruneReport& report) {
  TMarked after{"", 0, -1};
  for (;;) {
    const std::vector<TMarked> page = MarkedPage(db, cutoff, after);
    if (page.empty()) break;
    std::vector<std::string> shas;
    for (const auto& m : page) shas.push_back(m.sha256);
    // In this process, uploads of these contents wait until the page is
    // done; another process's upload finds the row gone when it commits.
    auto stripes = LockBlobStripes(shas);
    Transaction tx(db);
    for (const auto& m : page) {
      if (!SweepOne(db, blobs, m, cutoff)) continue;
      ++report.contentsFreed;
      report.bytesFreed += m.size;
    }
    tx.Commit();
    after = page.back();
  }
  auto lock = db.Lock();
  Statement waiting(db, "SELECT COUNT(*) FROM blobs WHERE unused_since > ?");
  waiting.Bind(1, cutoff);
  if (waiting.Step()) report.contentsWaiting = waiting.Int(0);
}

}  // namespace solvane::server
