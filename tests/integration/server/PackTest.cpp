// Small contents in pack files: a data directory written before packs opens
// unchanged and repacks (also while admin repack is killed again and again
// with the server running), lost index rows are rebuilt from the packs, and
// a compaction gives back the bytes of removed contents.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "ServerProcess.h"
#include "StoreCalls.h"
#include "StoredContent.h"
#include "storage/DataDirectory.h"
#include "storage/FileStore.h"
#include "storage/PackCompaction.h"

namespace solvane::testing {
namespace {

namespace fs = std::filesystem;

// The files of fixtures/store-before-packs (see its README).
std::vector<TFileSpec> FixtureFiles() {
  std::string notes, scan(600000, '\0');
  for (int i = 0; i < 300; ++i) notes += "line " + std::to_string(i) + " of the notes\n";
  for (std::size_t i = 0; i < scan.size(); ++i)
    scan[i] = static_cast<char>((i * 7 + i / 1000) % 251);
  const std::string docs = "/tmp/kp/fx/src/docs";
  return {{"fx", 100, docs, "q.txt", "quarterly figures\n"},
          {"fx", 100, docs, "copy.txt", "quarterly figures\n"},
          {"fx", 100, docs, "notes.txt", notes},
          {"fx", 100, "/tmp/kp/fx/src/big", "scan.bin", scan}};
}

void ExpectAllRestored(TServerProcess& server, const std::string& user, const std::string& pw,
                       const std::vector<TFileSpec>& files, const std::string& when) {
  TTestClient c;
  ASSERT_TRUE(c.Connect(server.Port()));
  ASSERT_TRUE(c.Login(user, pw));
  for (const auto& f : files) EXPECT_TRUE(Restore(c, f) == f.content) << f.name << " " << when;
}

void ExpectVerifyClean(TServerProcess& server, const std::string& when) {
  const auto r = server.Admin({"verify"});
  EXPECT_EQ(r.exitCode, 0) << when << "\n" << r.out << r.err;
}

fs::path CopiedFixture() {
  const fs::path folder =
      fs::temp_directory_path() / ("solvane-packs-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy(fs::path(SOLVANE_FIXTURES) / "store-before-packs", folder / "data",
           fs::copy_options::recursive);
  return folder;
}

TEST(Packs, AStoreWrittenBeforePacksOpensUnchangedRepacksAndRebuildsLostIndexRows) {
  TServerProcess server(CopiedFixture());
  ASSERT_TRUE(server.Start());
  const auto files = FixtureFiles();
  ExpectAllRestored(server, "fx", "fx-pw", files, "as the old server stored them");
  ExpectVerifyClean(server, "before the repack");

  const auto repack = server.Admin({"repack"});
  EXPECT_EQ(repack.exitCode, 0) << repack.err;
  EXPECT_NE(repack.out.find("repack: 2 blob files"), std::string::npos) << repack.out;
  EXPECT_EQ(CountFiles(server.DataDir() / "blobs"), 1) << "the large content stays a file";
  EXPECT_EQ(StoredAt(server.DataDir(), files[2].content).file.parent_path().filename(), "packs");
  ExpectAllRestored(server, "fx", "fx-pw", files, "after the repack");
  ExpectVerifyClean(server, "after the repack");
  const auto stats = server.Admin({"stats"});
  for (const char* line :
       {"users: 2\n", "files: 4 ", "versions: 4\n", "packs: 1 (", "blob files: 1 ("})
    EXPECT_NE(stats.out.find(line), std::string::npos) << line << "\n" << stats.out;

  // The index rows of the packed contents are lost: the check says so, and
  // its repair finds them in the pack again.
  {
    server::Database db(server.DataDir() / "solvane.db");
    server::Statement(db, "UPDATE blobs SET pack_id = NULL, pack_offset = NULL").Run();
  }
  auto lost = server.Admin({"verify"});
  EXPECT_EQ(lost.exitCode, 1) << lost.out;
  auto repaired = server.Admin({"verify", "--repair"});
  EXPECT_EQ(repaired.exitCode, 0) << repaired.out;
  EXPECT_NE(repaired.out.find("2 index rows rebuilt"), std::string::npos) << repaired.out;
  ExpectAllRestored(server, "fx", "fx-pw", files, "after the repair");
}

// The small contents of a store written before packs: each packed content
// of the server under test turned back into a blob file with no pack in
// its row, as that store had them.
void UnpackIntoBlobFiles(const fs::path& dataDir, const std::vector<TFileSpec>& files) {
  for (const auto& f : files) {
    const std::string sha = server::Sha256Hex(f.content);
    const fs::path blob = dataDir / "blobs" / sha.substr(0, 2) / sha;
    fs::create_directories(blob.parent_path());
    std::ofstream(blob, std::ios::binary) << f.content;
  }
  server::Database db(dataDir / "solvane.db");
  server::Statement(db, "UPDATE blobs SET pack_id = NULL, pack_offset = NULL").Run();
}

pid_t StartAdmin(const fs::path& dataDir, const char* command) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::freopen("/dev/null", "w", stdout);
    ::freopen("/dev/null", "w", stderr);
    ::execl(SOLVANE_SERVER_BINARY, SOLVANE_SERVER_BINARY, "admin", "--data", dataDir.c_str(),
            command, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

TEST(Packs, RepackKilledAtRandomMomentsWhileTheServerRunsLosesNothing) {
  TServerProcess server;
  ASSERT_TRUE(server.Start());
  server.AddUser("rp", "pw");
  std::vector<TFileSpec> files;
  std::mt19937 random(20261213);
  {
    TTestClient c;
    ASSERT_TRUE(c.Connect(server.Port()) && c.Login("rp", "pw"));
    for (int i = 0; i < 600; ++i) {
      files.push_back({"rp", 100, "C:/rp/d" + std::to_string(i % 9), "f" + std::to_string(i),
                       Bytes(1 + random() % 40000, static_cast<std::uint32_t>(i))});
      Backup(c, files.back());
    }
  }
  UnpackIntoBlobFiles(server.DataDir(), files);

  // Kill moments spread evenly over the octaves from 1 ms to 2 s, so that
  // a machine much faster or slower than this one still sees kills before,
  // within and after the rounds of a repack; each run goes on where the
  // last one stopped, and a store packed whole is unpacked again.
  std::uniform_real_distribution<double> octaves(0.0, 11.0);
  int midway = 0;
  for (int round = 0; round < 12; ++round) {
    if (CountFiles(server.DataDir() / "blobs") == 0) UnpackIntoBlobFiles(server.DataDir(), files);
    const pid_t repack = StartAdmin(server.DataDir(), "repack");
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<std::int64_t>(1000 * std::exp2(octaves(random)))));
    ::kill(repack, SIGKILL);
    int status = 0;
    ::waitpid(repack, &status, 0);
    const int left = CountFiles(server.DataDir() / "blobs");
    midway += WIFSIGNALED(status) && left > 0 && left < static_cast<int>(files.size()) ? 1 : 0;
    ExpectAllRestored(server, "rp", "pw", files, "after kill " + std::to_string(round));
  }
  EXPECT_GT(midway, 0) << "no kill fell in the middle of a repack";
  const auto finish = server.Admin({"repack"});
  EXPECT_EQ(finish.exitCode, 0) << finish.err;
  EXPECT_EQ(CountFiles(server.DataDir() / "blobs"), 0) << finish.out;
  ExpectVerifyClean(server, "after the last repack");
  ASSERT_TRUE(server.Restart());
  ExpectAllRestored(server, "rp", "pw", files, "after the restart");
}

// Removing contents (as a prune does: their versions and blobs rows) turns
// their entries dead; the compaction copies the live ones into a new pack,
// deletes the old one, and every remaining content reads the same.
TEST(Packs, CompactionRewritesAMostlyDeadPackAndKeepsTheLiveContents) {
  TServerProcess server;
  server::TDataDirectory dir(server.DataDir());
  server::Statement(dir.Db(), "INSERT INTO users(code, pwd_hash, space_mb) VALUES('u', '-', 100)")
      .Run();
  server::TFileStore store(dir.Db(), dir.Blobs(), dir.Staging());
  std::vector<std::string> contents;
  for (int i = 0; i < 10; ++i) {
    contents.push_back(Bytes(3000 + 100 * i, 500 + i));
    server::TUploadSegment s{{"u", 100},
                             "C:/c",
                             "f" + std::to_string(i),
                             static_cast<std::int64_t>(contents.back().size()),
                             946164070,
                             0,
                             contents.back()};
    ASSERT_EQ(store.Upload(s), server::UploadOutcome::kStored);
  }
  const std::int64_t oldPack = dir.Packs().Locate(server::Sha256Hex(contents[0]))->pack;
  server::Statement(dir.Db(), "UPDATE packs SET state = 1").Run();  // as a full pack is
  server::Statement(dir.Db(),
                    "DELETE FROM objects WHERE name IN ('f0', 'f1', 'f2', 'f3', 'f4', 'f5')")
      .Run();
  server::Statement(dir.Db(), "DELETE FROM blobs WHERE sha256 NOT IN (SELECT sha256 FROM versions)")
      .Run();

  const auto result = server::CompactPacks(dir.Db(), dir.Packs(), {0.20, 0, 1 << 30});
  EXPECT_EQ(result.packsRewritten, 1u);
  EXPECT_GT(result.bytesFreed, 6u * 3000);
  EXPECT_FALSE(fs::exists(dir.Packs().PathOf(oldPack)));
  for (int i = 6; i < 10; ++i) {
    std::string out;
    std::uint64_t size = 0;
    ASSERT_TRUE(dir.Blobs().Read(server::Sha256Hex(contents[i]), 0, contents[i].size(), out, size));
    EXPECT_TRUE(out == contents[i]) << i;
    EXPECT_NE(dir.Packs().Locate(server::Sha256Hex(contents[i]))->pack, oldPack);
  }
  server::Statement dead(dir.Db(), "SELECT COALESCE(SUM(size - live), 0) FROM packs");
  ASSERT_TRUE(dead.Step());
  EXPECT_EQ(dead.Int(0), 0);
}

}  // namespace
}  // namespace solvane::testing
