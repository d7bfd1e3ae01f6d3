// The server killed with SIGKILL at random moments during 50 uploads, and
// in the middle of 200 small uploads sent at once over several connections
// (stored in batches): after every restart the database is intact, every
// upload the server acknowledged downloads byte-identical, every blob holds
// the bytes its name promises, and every interrupted upload resumes and
// completes.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <random>
#include <thread>

#include "StoreCalls.h"
#include "storage/BlobStore.h"

namespace solvane::testing {
namespace {

std::string IntegrityCheck(const std::filesystem::path& db) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(h);
    return "cannot open";
  }
  std::string result;
  sqlite3_exec(
      h, "PRAGMA integrity_check",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += values[0] ? values[0] : "";
        return 0;
      },
      &result, nullptr);
  sqlite3_close(h);
  return result;
}

// The hash of every version's blob, by opening the database directly.
std::vector<std::string> VersionBlobs(const std::filesystem::path& db) {
  sqlite3* h = nullptr;
  std::vector<std::string> out;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    sqlite3_exec(
        h, "SELECT DISTINCT sha256 FROM versions",
        [](void* v, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(v)->push_back(values[0] ? values[0] : "");
          return 0;
        },
        &out, nullptr);
  sqlite3_close(h);
  return out;
}

TEST(ServerDurability, KilledDuringUploadsLosesNothingAcknowledged) {
  TServerProcess server;
  ASSERT_TRUE(server.Start());
  server.AddUser("dura", "pw");
  std::mt19937 random(20261210);
  std::vector<TFileSpec> acknowledged;
  int interrupted = 0;

  auto connect = [&](TTestClient& c) {
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_TRUE(c.Login("dura", "pw"));
  };

  // How long an upload takes on this machine (the fastest of three), so that
  // the kills fall before and after acknowledgements whatever its speed.
  double microsecondsPerByte = 1e9;
  for (int w = 0; w < 3; ++w) {
    TFileSpec warm{"dura", 100, "C:/dura", "warm" + std::to_string(w) + ".bin",
                   Bytes(1000000, 90 + w)};
    TTestClient c;
    connect(c);
    ASSERT_EQ(Check(c, warm).action, 1);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(UploadSegment(c, warm, 0, warm.Size()), 1);
    const std::chrono::duration<double, std::micro> took =
        std::chrono::steady_clock::now() - started;
    microsecondsPerByte =
        std::min(microsecondsPerByte, took.count() / static_cast<double>(warm.Size()));
  }
  // Kill moments spread evenly over the octaves from an eighth of an
  // upload's expected length to eight times it: a machine four times faster
  // or slower than measured still sees both sides often.
  std::uniform_real_distribution<double> octaves(-3.0, 3.0);

  for (int i = 0; i < 50; ++i) {
    const std::size_t size = 200000 + random() % 1300000;
    TFileSpec f{"dura", 100, "C:/dura", "file" + std::to_string(i) + ".bin",
                Bytes(size, static_cast<std::uint32_t>(i))};
    auto client = std::make_unique<TTestClient>();
    connect(*client);
    TCheckAnswer check = Check(*client, f);
    ASSERT_EQ(check.errNo, 1);
    ASSERT_EQ(check.action, 1);

    // Upload on another thread; kill the server after a random moment.
    const double expected = microsecondsPerByte * static_cast<double>(size);
    const auto delay = static_cast<std::int64_t>(expected * std::exp2(octaves(random)));
    auto upload = std::async(std::launch::async, [&client, f] {
      return UploadSegment(*client, f, 0, f.Size());
    });
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    server.Kill();
    const bool acked = upload.get() == 1;
    client.reset();

    ASSERT_EQ(IntegrityCheck(server.DataDir() / "solvane.db"), "ok") << "after kill " << i;
    ASSERT_TRUE(server.Start()) << "restart " << i;

    TTestClient again;
    connect(again);
    if (!acked) {
      ++interrupted;
      // Interrupted: it resumes on a segment boundary and completes.
      TCheckAnswer resume = Check(again, f);
      ASSERT_EQ(resume.errNo, 1);
      if (resume.action == 1) {
        EXPECT_EQ(resume.position % kSeg, 0);
        EXPECT_LT(resume.position, f.Size());
        ASSERT_EQ(UploadSegment(again, f, resume.position, f.Size()), 1) << "file " << i;
      }
    }
    acknowledged.push_back(f);
    // Every acknowledged file so far is there, byte-identical (spot check
    // the newest and one earlier file each round).
    const TFileSpec* newest = &acknowledged.back();
    const TFileSpec* earlier = &acknowledged[random() % acknowledged.size()];
    for (const TFileSpec* g : {newest, earlier})
      ASSERT_EQ(Restore(again, *g), g->content) << g->name << " after restart " << i;
  }

  // The random moments hit both sides of an acknowledgement.
  RecordProperty("interrupted", interrupted);
  EXPECT_GT(interrupted, 5);
  EXPECT_LT(interrupted, 50);
  TTestClient last;
  connect(last);
  for (const auto& f : acknowledged) EXPECT_EQ(Restore(last, f), f.content) << f.name;
}

TEST(ServerDurability, KilledDuringABatchOfSmallUploadsKeepsEveryAcknowledgedFile) {
  constexpr int kFiles = 200, kConnections = 8, kKillAfter = 40;
  TServerProcess server;
  ASSERT_TRUE(server.Start());
  server.AddUser("many", "pw");
  std::mt19937 random(20261211);
  std::vector<TFileSpec> files;
  for (int i = 0; i < kFiles; ++i)
    files.push_back({"many", 100, "C:/many/d" + std::to_string(i % 7), "f" + std::to_string(i),
                     Bytes(1 + random() % 30000, static_cast<std::uint32_t>(1000 + i))});

  // One sign-in whose session every connection uses, as the client's
  // connections share theirs (parallel sign-ins of one user from one
  // address are limited like guesses). Each connection checks and uploads
  // its share, one after the other, until the server is gone.
  TTestClient signIn;
  ASSERT_TRUE(signIn.Connect(server.Port()) && signIn.Login("many", "pw"));
  std::vector<std::atomic<bool>> acked(kFiles);
  std::atomic<int> ackCount{0}, running{kConnections};
  std::vector<std::jthread> clients;
  for (int c = 0; c < kConnections; ++c)
    clients.emplace_back([&, c] {
      TTestClient client;
      client.SetToken(signIn.Token());
      if (client.Connect(server.Port()))
        for (int i = c; i < kFiles; i += kConnections) {
          const TCheckAnswer check = Check(client, files[i]);
          if (check.errNo != 1 || check.action != 1) break;
          if (UploadSegment(client, files[i], 0) != 1) break;
          acked[i] = true;
          ++ackCount;
        }
      --running;
    });
  for (int wait = 0; wait < 60000 && ackCount < kKillAfter && running > 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server.Kill();
  clients.clear();
  ASSERT_GE(ackCount.load(), kKillAfter) << "the uploads did not get going";
  ASSERT_LT(ackCount.load(), kFiles) << "the kill came after the last upload";

  ASSERT_EQ(IntegrityCheck(server.DataDir() / "solvane.db"), "ok");
  // Small contents went into a pack: the store check (which settles the
  // pack the kill left open first) hashes every content where its index
  // row says and reads every pack's entries.
  const auto verify = server.Admin({"verify"});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  EXPECT_NE(verify.out.find(std::to_string(VersionBlobs(server.DataDir() / "solvane.db").size()) +
                            " re-hashed"),
            std::string::npos)
      << verify.out;
  ASSERT_TRUE(server.Start());
  TTestClient again;
  ASSERT_TRUE(again.Connect(server.Port()));
  ASSERT_TRUE(again.Login("many", "pw"));
  int unacknowledgedButStored = 0;
  for (int i = 0; i < kFiles; ++i) {
    int err = 0;
    const std::string restored = Restore(again, files[i], &err);
    if (acked[i]) {
      EXPECT_EQ(err, 1) << files[i].name;
      EXPECT_EQ(restored, files[i].content) << files[i].name << " was acknowledged";
      continue;
    }
    // Not acknowledged: absent, or (committed just before the kill) whole.
    if (err == 1) {
      EXPECT_EQ(restored, files[i].content) << files[i].name;
      ++unacknowledgedButStored;
    } else {
      EXPECT_EQ(err, 5) << files[i].name;
    }
    Backup(again, files[i]);  // sent again, it completes
    EXPECT_EQ(Restore(again, files[i]), files[i].content) << files[i].name << " sent again";
  }
  // A batch holds at most one upload per connection here.
  EXPECT_LE(unacknowledgedButStored, kConnections);
}

}  // namespace
}  // namespace solvane::testing
