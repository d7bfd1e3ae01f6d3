// Retention and the prune against the real server: what goes and what
// stays, contents marked unused and used again, backups and restores while
// prunes run, and a prune killed at its steps (the compaction of packs
// among them).

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "ServerProcess.h"
#include "StoreCalls.h"
#include "StoredContent.h"
#include "storage/BlobStore.h"

namespace solvane::testing {
namespace {

namespace fs = std::filesystem;

// One minute in a packed date-time: each new version of a file is dated a
// minute after the last (a step of one would overflow the seconds).
constexpr std::int64_t kMinute = 32;

// Statements on the server's database beside the running server.
class TDb {
 public:
  explicit TDb(const fs::path& file) {
    sqlite3_open(file.c_str(), &m_db);
    sqlite3_busy_timeout(m_db, 10000);
  }
  ~TDb() { sqlite3_close(m_db); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }
  std::int64_t Int(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::int64_t v = -1;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
  }

 private:
  sqlite3* m_db = nullptr;
};

class Prune : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    server.AddUser("u", "pw", {"--can-delete", "--space", "100"});
    SignIn();
    db.emplace(server.DataDir() / "solvane.db");
  }

  // A new connection and session (after a restart of the server).
  void SignIn() {
    session = std::make_unique<TTestClient>();
    ASSERT_TRUE(session->Connect(server.Port()));
    ASSERT_TRUE(session->Login("u", "pw"));
  }
  std::string Admin(const std::vector<std::string>& args) {
    auto r = server.Admin(args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return r.out;
  }
  // Backs up f with this content as a new version dated `daysAgo` days back.
  void BackupDated(TFileSpec& f, const std::string& content, int daysAgo) {
    f.content = content;
    f.date += kMinute;
    Backup(*session, f);
    db->Exec("UPDATE versions SET stored_at = datetime('now', 'localtime', '-" +
             std::to_string(daysAgo) + " days') WHERE id = (SELECT MAX(id) FROM versions)");
  }
  void Remove(const TFileSpec& f) {
    TQorPack p = RemoveRequest(f.user, f.kind, f.folder, f.name, false);
    ASSERT_TRUE(session->CallOk(p));
  }
  // The content has its row, and its file or pack where the row says.
  bool Stored(const std::string& content) {
    std::vector<std::string> row;
    return QueryStore(server.DataDir(), "SELECT 1 FROM blobs WHERE sha256 = ?",
                      server::Sha256Hex(content), row) &&
           fs::exists(StoredAt(server.DataDir(), content).file);
  }
  void ExpectVerifyClean() {
    auto r = server.Admin({"verify"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  void ExpectUsedSpaceIsTheSumOfVersions() {
    EXPECT_EQ(db->Int("SELECT COALESCE(SUM(bytes), 0) FROM used_space"),
              db->Int("SELECT COALESCE(SUM(size), 0) FROM versions"));
  }

  TServerProcess server;
  std::unique_ptr<TTestClient> session;
  std::optional<TDb> db;
};

TEST_F(Prune, RetentionAndTheRecycleBinDecideWhatGoesAndTheStoreStaysSound) {
  Admin({"retention", "set", "--keep-daily", "2", "--bin-days", "10"});
  const std::string v1 = Bytes(3000, 1), v2 = Bytes(3000, 2), v3 = Bytes(3000, 3),
                    v4 = Bytes(3000, 4);
  TFileSpec a{"u", 100, "C:/d", "a.txt"}, b{"u", 100, "C:/d", "b.txt"},
      gone{"u", 100, "C:/d", "gone.txt"}, binned{"u", 100, "C:/d", "binned.txt"};
  BackupDated(a, v1, 5);
  BackupDated(a, v2, 4);
  BackupDated(a, v3, 3);
  BackupDated(a, v4, 2);
  BackupDated(b, v1, 5);  // another file holds a's first content
  BackupDated(gone, Bytes(500, 5), 20);
  Remove(gone);
  db->Exec("UPDATE trash SET deleted_at = datetime('now', 'localtime', '-11 days')");
  BackupDated(binned, Bytes(500, 6), 20);
  Remove(binned);  // deleted today: stays in the bin
  const std::int64_t versions = db->Int("SELECT COUNT(*) FROM versions");

  std::string out = Admin({"prune", "--dry-run"});
  EXPECT_NE(out.find("would remove: user u, 3 versions, 6500 bytes, 1 deletions from the "
                     "recycle bin"),
            std::string::npos)
      << out;
  EXPECT_EQ(db->Int("SELECT COUNT(*) FROM versions"), versions);

  // Within the grace period the contents are only marked, and a check of
  // the store does not call them unused.
  out = Admin({"prune"});
  EXPECT_EQ(db->Int("SELECT COUNT(*) FROM versions"), versions - 3);
  EXPECT_TRUE(Stored(v2));
  EXPECT_EQ(db->Int("SELECT COUNT(*) FROM blobs WHERE unused_since IS NOT NULL"), 2);
  ExpectVerifyClean();

  Admin({"prune", "--grace", "0"});
  EXPECT_FALSE(Stored(v2));
  EXPECT_FALSE(Stored(gone.content));
  for (const std::string& kept : {v1, v3, v4, binned.content}) EXPECT_TRUE(Stored(kept));
  EXPECT_EQ(Restore(*session, a), v4);
  EXPECT_EQ(Restore(*session, a, 3000, a.date - kMinute), v3);
  EXPECT_EQ(Restore(*session, b), v1);
  const auto trash = ShowTrash(*session, "u", 100).rows;
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0].at("ObjectName"), "binned.txt");
  ExpectUsedSpaceIsTheSumOfVersions();
  ExpectVerifyClean();
  out = Admin({"stats"});
  EXPECT_NE(out.find("freed 2 contents (3500 bytes)"), std::string::npos) << out;
}

// A policy's rules apply to its users; a rule it does not set follows the
// server default, which here keeps everything.
TEST_F(Prune, APolicysRetentionAppliesToItsUsersOnly) {
  server.AddUser("v", "pw", {"--space", "100"});
  Admin({"policy", "add", "short"});
  Admin({"policy", "assign", "short", "u"});
  Admin({"retention", "set", "--policy", "short", "--keep-last", "1"});
  const std::string shown = Admin({"retention", "show", "--policy", "short"});
  EXPECT_NE(shown.find("keep-last 1\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("keep-daily 0 (server default)"), std::string::npos) << shown;
  TFileSpec a{"u", 100, "C:/d", "a.txt"};
  for (std::uint32_t v = 0; v < 3; ++v) BackupDated(a, Bytes(100, v), 0);
  TTestClient other;
  ASSERT_TRUE(other.Connect(server.Port()));
  ASSERT_TRUE(other.Login("v", "pw"));
  TFileSpec b{"v", 100, "C:/d", "b.txt"};
  for (std::uint32_t v = 0; v < 3; ++v) {
    b.content = Bytes(100, 10 + v);
    ++b.date;
    Backup(other, b);
  }
  Admin({"prune", "--grace", "0"});
  const auto versionsOf = [&](const std::string& user) {
    return db->Int(
        "SELECT COUNT(*) FROM versions v JOIN objects o ON o.id = v.object_id "
        "WHERE o.user_code = '" +
        user + "'");
  };
  EXPECT_EQ(versionsOf("u"), 1);
  EXPECT_EQ(versionsOf("v"), 3);
  Admin({"policy", "remove", "short"});
  EXPECT_EQ(db->Int("SELECT COUNT(*) FROM retention"), 1) << "the policy's rules went with it";
}

// A content marked unused and backed up again during the grace period is
// stored again and no longer marked: a small one gets a fresh pack entry, a
// large one's blob file, which a killed prune may have deleted already, is
// written again.
TEST_F(Prune, ContentArrivingDuringTheGracePeriodIsUsedAgain) {
  Admin({"retention", "set", "--keep-last", "1"});
  for (const std::size_t size : {std::size_t{70000}, std::size_t{600000}}) {
    SCOPED_TRACE(size);
    const std::string old = Bytes(size, 7), sha = server::Sha256Hex(old);
    TFileSpec a{"u", 100, "C:/d", std::to_string(size) + "a.txt"},
        copy{"u", 100, "C:/e", std::to_string(size) + "copy.txt"};
    BackupDated(a, old, 1);
    BackupDated(a, Bytes(size, 8), 0);
    Admin({"prune"});
    ASSERT_EQ(db->Int("SELECT COUNT(*) FROM blobs WHERE unused_since IS NOT NULL AND sha256 = '" +
                      sha + "'"),
              1);
    const TStoredAt was = StoredAt(server.DataDir(), old);
    if (was.contentOffset < 0) fs::remove(was.file);

    BackupDated(copy, old, 0);
    EXPECT_EQ(db->Int("SELECT COUNT(*) FROM blobs WHERE unused_since IS NOT NULL"), 0);
    const TStoredAt now = StoredAt(server.DataDir(), old);
    EXPECT_EQ(now.contentOffset < 0, was.contentOffset < 0);
    if (was.contentOffset >= 0) {
      EXPECT_TRUE(now.file != was.file || now.contentOffset != was.contentOffset)
          << "a fresh entry";
    }
    Admin({"prune", "--grace", "0"});
    EXPECT_EQ(Restore(*session, copy), old);
  }
  ExpectVerifyClean();
}

// Prunes in another process, one after another, while files change and are
// backed up and restored: every call succeeds and every restore is exact.
TEST_F(Prune, BackupsAndRestoresRunThroughPrunes) {
  Admin({"retention", "set", "--keep-last", "1"});
  std::vector<TFileSpec> files;
  for (int i = 0; i < 20; ++i) files.push_back({"u", 100, "C:/w", "f" + std::to_string(i)});
  std::atomic<bool> done{false};
  std::atomic<int> prunes{0};
  std::thread pruner([&] {
    while (!done || prunes < 3) {
      auto r = server.Admin({"prune", "--grace", "0"});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      ++prunes;
    }
  });
  for (std::uint32_t round = 0; round < 15 && !HasFailure(); ++round)
    for (std::size_t i = 0; i < files.size(); ++i) {
      BackupDated(files[i], Bytes(2000 + i, round * 100 + i), 0);
      EXPECT_EQ(Restore(*session, files[i]), files[i].content);
    }
  done = true;
  pruner.join();
  Admin({"prune", "--grace", "0"});
  EXPECT_EQ(db->Int("SELECT COUNT(*) FROM versions"), 20);
  EXPECT_EQ(db->Int("SELECT COUNT(*) FROM blobs"), 20);
  ExpectUsedSpaceIsTheSumOfVersions();
  ExpectVerifyClean();
}

// The server's own prune, every 2 s here, does what `admin prune` does and
// logs it.
TEST_F(Prune, TheServerPrunesOnItsSchedule) {
  Admin({"retention", "set", "--keep-last", "1"});
  TFileSpec a{"u", 100, "C:/d", "a.txt"};
  BackupDated(a, Bytes(900, 1), 1);
  const std::string old = a.content;
  BackupDated(a, Bytes(900, 2), 0);
  server.Stop();
  server.KeepLog();
  server.SetExtraArgs({"--prune-every", "0.0005", "--prune-grace", "0"});
  ASSERT_TRUE(server.Start());
  for (int i = 0; i < 300 && server.Log().find("scheduled prune:") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(server.Log().find("scheduled prune: 1 versions (900 bytes)"), std::string::npos)
      << server.Log();
  EXPECT_FALSE(Stored(old));
  EXPECT_TRUE(Stored(a.content));
  EXPECT_NE(Admin({"stats"}).find("removed 1 versions (900 bytes)"), std::string::npos);
}

// `admin prune` killed when it reaches a step, or some moments into the
// compaction of packs: the store still has every content a version uses,
// and the next prune completes the work.
TEST_F(Prune, KilledAtAnyStepLosesNoContentAVersionUses) {
  Admin({"retention", "set", "--keep-last", "2"});
  std::vector<TFileSpec> files;
  for (int i = 0; i < 40; ++i) files.push_back({"u", 100, "C:/k", "f" + std::to_string(i)});
  std::uint32_t seed = 1000;
  auto addVersions = [&] {
    for (int v = 0; v < 3; ++v)
      for (auto& f : files) BackupDated(f, Bytes(1500, ++seed), 0);
  };
  auto killPrune = [&](const std::string& step, std::chrono::microseconds after) {
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(err[1], 2);
      ::execl(SOLVANE_SERVER_BINARY, SOLVANE_SERVER_BINARY, "admin", "--data",
              server.DataDir().c_str(), "prune", "--grace", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(err[1]);
    std::string said;
    char c;
    while (said.find(step) == std::string::npos && ::read(err[0], &c, 1) == 1) said += c;
    std::this_thread::sleep_for(after);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(err[0]);
    EXPECT_NE(said.find(step), std::string::npos) << said;
    ExpectVerifyClean();
    for (const auto& f : files) EXPECT_EQ(Restore(*session, f), f.content) << step << f.name;
  };
  for (const char* step : {"removing the versions", "marking contents", "deleting contents"}) {
    addVersions();
    killPrune(step, std::chrono::microseconds(0));
  }
  // Only sealed packs are rewritten: a restart seals the server's open one,
  // whose older versions the prune then lets go. A prune that ends records
  // its run: one that did not was killed within the compaction.
  int midway = 0;
  for (const int micros : {0, 300, 1000, 3000, 10000}) {
    addVersions();
    ASSERT_TRUE(server.Restart());
    SignIn();
    const std::int64_t runs = db->Int("SELECT COUNT(*) FROM prune_runs");
    killPrune("rewriting packs", std::chrono::microseconds(micros));
    midway += db->Int("SELECT COUNT(*) FROM prune_runs") == runs ? 1 : 0;
  }
  EXPECT_GT(midway, 0) << "no kill fell within a compaction";
  Admin({"prune", "--grace", "0"});
  EXPECT_EQ(db->Int("SELECT COUNT(*) FROM versions"), 80);
  EXPECT_EQ(db->Int("SELECT COUNT(*) FROM blobs"), 80);
  EXPECT_EQ(db->Int("SELECT COUNT(*) FROM packs WHERE state = 1 AND (size - live) * 5 >= size"), 0)
      << "the last prune rewrote the packs the killed ones left";
  EXPECT_NE(Admin({"stats"}).find("packs"), std::string::npos);
  ExpectUsedSpaceIsTheSumOfVersions();
  ExpectVerifyClean();
}

}  // namespace
}  // namespace solvane::testing
