#include "storage/Prune.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>
#include <vector>

#include "storage/PruneSweep.h"
#include "storage/Retention.h"
#include "storage/RetentionStore.h"

namespace solvane::server {

namespace {

constexpr int kObjectPage = 256;

// The rule of each user: his policy's, else the server default.
class TRules {
 public:
  explicit TRules(Database& db) : m_default(ServerRetention(db)), m_byUser(UserRetentions(db)) {}
  const TRetentionRule& Of(const std::string& user) const {
    auto it = m_byUser.find(user);
    return it == m_byUser.end() ? m_default : it->second;
  }

 private:
  TRetentionRule m_default;
  std::map<std::string, TRetentionRule> m_byUser;
};

// What one prune works with: its settings, the moment it began, its tally.
struct TPruneRun {
  Database& db;
  const TPruneOptions& options;
  TRules rules;
  std::int64_t localNow = LocalSecondsNow();
  std::int64_t unixNow = static_cast<std::int64_t>(std::time(nullptr));
  TPruneReport report;
  // Deletions a dry run counted as leaving the bin: their versions are not
  // counted again by the thinning.
  std::set<std::int64_t> expiredTrash;

  void Say(const std::string& line) const {
    if (options.progress) options.progress(line);
  }
  bool Cancelled() {
    if (!report.cancelled && options.cancelled) report.cancelled = options.cancelled();
    return report.cancelled;
  }
};

struct TTrashRow {
  std::int64_t id = 0;
  std::string user;
  std::string deletedAt;
};

std::vector<TTrashRow> TrashRows(Database& db) {
  auto lock = db.Lock();
  Statement st(db, "SELECT id, user_code, deleted_at FROM trash ORDER BY id");
  std::vector<TTrashRow> rows;
  while (st.Step()) rows.push_back({st.Int(0), st.Text(1), st.Text(2)});
  return rows;
}

bool Expired(const TPruneRun& run, const TTrashRow& t) {
  const std::int64_t days = run.rules.Of(t.user).binDays;
  auto deleted = LocalSecondsOf(t.deletedAt);
  return days > 0 && deleted && *deleted < run.localNow - days * 24 * 3600;
}

// One deletion out of the recycle bin for good, in one transaction.
void ExpireDeletion(TPruneRun& run, const TTrashRow& t) {
  std::optional<Transaction> tx;
  std::unique_lock<std::recursive_mutex> lock;
  if (run.options.dryRun)
    lock = run.db.Lock();
  else
    tx.emplace(run.db);
  {
    // Emptied or put back by its user since the bin was read.
    Statement still(run.db, "SELECT 1 FROM trash WHERE id = ?");
    if (!still.Bind(1, t.id).Step()) return;
  }
  std::set<std::string> shas;
  TUserPruned& tally = run.report.users[t.user];
  Statement st(run.db,
               "SELECT v.sha256, v.size FROM versions v JOIN objects o ON o.id = v.object_id "
               "WHERE o.trash_id = ?");
  st.Bind(1, t.id);
  while (st.Step()) {
    shas.insert(st.Text(0));
    ++tally.versions;
    tally.bytes += st.Int(1);
  }
  ++tally.binDeletions;
  if (run.options.dryRun) {
    run.expiredTrash.insert(t.id);
    return;
  }
  Statement(run.db, "DELETE FROM objects WHERE trash_id = ?").Bind(1, t.id).Run();
  Statement(run.db, "DELETE FROM trash WHERE id = ?").Bind(1, t.id).Run();
  MarkIfUnused(run.db, shas, run.unixNow, run.report);
  tx->Commit();
}

void ExpireRecycleBin(TPruneRun& run) {
  run.Say("prune: emptying expired deletions from the recycle bins");
  for (const TTrashRow& t : TrashRows(run.db))
    if (!run.Cancelled() && Expired(run, t)) ExpireDeletion(run, t);
}

struct TStoredVersion {
  TDatedVersion dated;
  std::int64_t size = 0;
  std::string sha256;
};

std::vector<TStoredVersion> VersionsOf(Database& db, std::int64_t objectId) {
  Statement st(db, "SELECT id, size, sha256, stored_at FROM versions WHERE object_id = ?");
  st.Bind(1, objectId);
  std::vector<TStoredVersion> out;
  while (st.Step()) {
    auto at = LocalSecondsOf(st.Text(3));
    // A date that cannot be read keeps the whole file as it is.
    if (!at) return {};
    out.push_back({{st.Int(0), *at}, st.Int(1), st.Text(2)});
  }
  return out;
}

// A version retention lets go.
struct TDoomed {
  std::int64_t id = 0;
  std::int64_t objectId = 0;
  std::int64_t size = 0;
  std::string sha256;
  std::string user;
};

void Count(TPruneRun& run, const TDoomed& d) {
  TUserPruned& tally = run.report.users[d.user];
  ++tally.versions;
  tally.bytes += d.size;
}

// The versions of one file that its rule lets go, added to `doomed`.
void ThinFile(TPruneRun& run, std::int64_t objectId, const std::string& user,
              std::vector<TDoomed>& doomed) {
  const TRetentionRule& rule = run.rules.Of(user);
  if (rule.KeepsEverything()) return;
  const std::vector<TStoredVersion> versions = VersionsOf(run.db, objectId);
  if (versions.size() < 2) return;
  std::vector<TDatedVersion> dated;
  for (const auto& v : versions) dated.push_back(v.dated);
  const std::set<std::int64_t> kept = KeptVersions(rule, dated, run.localNow);
  for (const auto& v : versions)
    if (!kept.count(v.dated.id)) doomed.push_back({v.dated.id, objectId, v.size, v.sha256, user});
}

// Deletes the versions in one transaction, and marks the contents they
// leave unused. A version that became its file's newest meanwhile stays.
void RemoveVersions(TPruneRun& run, const std::vector<TDoomed>& doomed) {
  Transaction tx(run.db);
  std::set<std::string> shas;
  Statement remove(run.db,
                   "DELETE FROM versions WHERE id = ? AND id <> "
                   "(SELECT MAX(id) FROM versions WHERE object_id = ?)");
  for (const TDoomed& d : doomed) {
    remove.Reset();
    remove.Bind(1, d.id).Bind(2, d.objectId).Run();
    if (run.db.Changes() == 0) continue;
    Count(run, d);
    shas.insert(d.sha256);
  }
  MarkIfUnused(run.db, shas, run.unixNow, run.report);
  tx.Commit();
}

// The files after `afterId`, one page: chosen under the database lock
// without a write transaction (most files lose nothing), then deleted in
// one. The last id of the page, or nullopt when there was none.
std::optional<std::int64_t> ThinPage(TPruneRun& run, std::int64_t afterId) {
  std::vector<TDoomed> doomed;
  std::optional<std::int64_t> last;
  {
    auto lock = run.db.Lock();
    Statement st(run.db,
                 "SELECT id, user_code, COALESCE(trash_id, 0) FROM objects "
                 "WHERE id > ? AND is_folder = 0 ORDER BY id LIMIT ?");
    st.Bind(1, afterId).Bind(2, kObjectPage);
    std::vector<std::pair<std::int64_t, std::string>> files;
    while (st.Step()) {
      last = st.Int(0);
      if (!run.expiredTrash.count(st.Int(2))) files.emplace_back(*last, st.Text(1));
    }
    for (const auto& [id, user] : files) ThinFile(run, id, user, doomed);
  }
  if (run.options.dryRun)
    for (const TDoomed& d : doomed) Count(run, d);
  else if (!doomed.empty())
    RemoveVersions(run, doomed);
  return last;
}

void ThinVersions(TPruneRun& run) {
  run.Say("prune: removing the versions retention lets go");
  for (std::optional<std::int64_t> last = 0; last && !run.Cancelled();) last = ThinPage(run, *last);
}

// The prune's thread gives way to the threads that answer clients for the
// CPU while it runs (Linux sets a nice value per thread); its priority is
// restored where the system allows it.
class TLowerPriority {
 public:
  TLowerPriority() : m_tid(static_cast<id_t>(::syscall(SYS_gettid))) {
    errno = 0;
    m_old = ::getpriority(PRIO_PROCESS, m_tid);
    if (errno == 0) ::setpriority(PRIO_PROCESS, m_tid, std::max(m_old, 10));
  }
  ~TLowerPriority() { ::setpriority(PRIO_PROCESS, m_tid, m_old); }

 private:
  id_t m_tid;
  int m_old = 0;
};

void RecordRun(Database& db, const std::string& startedAt, const TPruneReport& r) {
  const TUserPruned total = r.Total();
  Transaction tx(db);
  Statement(db,
            "INSERT INTO prune_runs(started_at, seconds, versions, version_bytes, bin_deletions, "
            "contents_freed, bytes_freed, packs_rewritten, pack_bytes_freed) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .Bind(1, startedAt)
      .Bind(2, std::to_string(r.seconds))
      .Bind(3, total.versions)
      .Bind(4, total.bytes)
      .Bind(5, total.binDeletions)
      .Bind(6, r.contentsFreed)
      .Bind(7, r.bytesFreed)
      .Bind(8, static_cast<std::int64_t>(r.compaction.packsRewritten))
      .Bind(9, static_cast<std::int64_t>(r.compaction.bytesFreed))
      .Run();
  tx.Commit();
}

}  // namespace

TUserPruned TPruneReport::Total() const {
  TUserPruned total;
  for (const auto& [user, u] : users) {
    total.versions += u.versions;
    total.bytes += u.bytes;
    total.binDeletions += u.binDeletions;
  }
  return total;
}

TPruneReport Prune(Database& db, IBlobStore& blobs, TPackStore& packs,
                   const TPruneOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  const std::string startedAt = LocalTimeText();
  TLowerPriority yielding;
  TPruneRun run{db, options, TRules(db)};
  ExpireRecycleBin(run);
  ThinVersions(run);
  if (!options.dryRun && !run.Cancelled()) {
    run.Say("prune: marking contents no version uses");
    MarkUnusedContents(db, run.unixNow, run.report);
    run.Say("prune: deleting contents unused for longer than the grace period");
    SweepContents(db, blobs, run.unixNow - options.grace.count(), run.report);
    if (!run.Cancelled()) {
      run.Say("prune: rewriting packs with many dead entries");
      run.report.compaction = CompactPacks(db, packs, options.compaction);
    }
  }
  run.report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!options.dryRun) RecordRun(db, startedAt, run.report);
  return run.report;
}

}  // namespace solvane::server
