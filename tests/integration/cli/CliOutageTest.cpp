// Runs that lose the server: solvane-cli against the real server, which is
// killed while the runs move files and comes back on the same port and data
// directory a few seconds later. The runs wait for it and finish every file;
// a server that stays away past the wait's window fails the remaining files
// as "server unreachable".

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "CliFiles.h"
#include "CliProcess.h"
#include "ServerProcess.h"
#include "StoredContent.h"

#ifndef SOLVANE_CLI_BINARY
#error "SOLVANE_CLI_BINARY must name the command-line client"
#endif

namespace solvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Regular files below root whose name passes keep (0 when root is missing).
std::size_t CountFiles(const fs::path& root, const std::function<bool(const fs::path&)>& keep) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && keep(it->path())) ++n;
  return n;
}

// 1 500 small files (2 to 40 KiB) in 10 folders.
void WriteSmallFiles(const fs::path& root, unsigned seed) {
  std::mt19937 sizes(seed);
  for (int i = 0; i < 1500; ++i)
    WriteFile(root / ("d" + std::to_string(i % 10)) / ("f" + std::to_string(i) + ".bin"),
              Random(2048 + sizes() % (38 << 10), seed * 7919 + i));
}

class CliOutage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    server.AddUser("ann", "pw", {"--can-delete"});
    work = server.DataDir().parent_path() / "work";
    fs::create_directories(work / "config");
  }

  TCliCall Call(std::vector<std::string> args, bool fast) const {
    TCliCall call;
    call.argv = {SOLVANE_CLI_BINARY, "--server", "127.0.0.1:" + std::to_string(port), "--user",
                 "ann"};
    if (fast) call.argv.push_back("--fast");
    call.argv.insert(call.argv.end(), args.begin(), args.end());
    call.env = {{"XDG_CONFIG_HOME", (work / "config").string()}, {"SOLVANE_PASSWORD", "pw"}};
    return call;
  }
  TCliRun Run(std::vector<std::string> args, bool fast = true) {
    return RunCliProcess(Call(std::move(args), fast), work);
  }
  // Runs the call on a thread of its own; the result lands in result.
  std::jthread Launch(TCliCall call, TCliRun& result, const fs::path& scratch) {
    fs::create_directories(scratch);
    return std::jthread(
        [call = std::move(call), &result, scratch] { result = RunCliProcess(call, scratch); });
  }

  // Polls until holds() or the limit; true when it held.
  static bool Await(const std::function<bool()>& holds, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  std::size_t StoredContents() const {
    return static_cast<std::size_t>(testing::StoredContents(server.DataDir()));
  }
  // The size of the largest file in folder (0 when there is none).
  static std::int64_t LargestIn(const fs::path& folder) {
    std::int64_t largest = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      largest = std::max<std::int64_t>(largest, static_cast<std::int64_t>(e.file_size(ec)));
    return largest;
  }

  // Kills the server and starts it again on its port and data directory
  // after `outage`.
  void Outage(std::chrono::seconds outage) {
    server.Kill();
    std::this_thread::sleep_for(outage);
    ASSERT_TRUE(server.StartOnPort(port));
  }

  TServerProcess server;
  int port = 0;
  fs::path work;
};

// Four runs at once lose the server for a while: a fast backup of 1 500
// small files (in batches), a fast restore of 1 500 others, and a standard
// backup and a standard restore of one large file of many segments, both cut
// mid-file. Each waits for the server, resumes where it was (the large
// upload from the position the server reports, the large download from the
// whole segments it holds) and finishes with every file, byte for byte.
TEST_F(CliOutage, RunsWaitForARestartedServerAndFinishEveryFile) {
  port = server.Port();
  const fs::path restoreSource = work / "kept", large = work / "large" / "big.bin";
  WriteSmallFiles(restoreSource, 1);
  ASSERT_EQ(Run({"backup", restoreSource.string()}).exitCode, 0);
  const std::string largeContent = Random(64 << 20, 9);
  WriteFile(large, largeContent);
  ASSERT_EQ(Run({"backup", large.parent_path().string()}).exitCode, 0);
  std::string storedLarge = largeContent;

  for (const std::chrono::seconds outage : {3s, 20s}) {
    SCOPED_TRACE("outage of " + std::to_string(outage.count()) + " s");
    const std::string tag = std::to_string(outage.count());
    const fs::path smallSource = work / ("small" + tag), restored = work / ("restored" + tag),
                   largeRestored = work / ("largeRestored" + tag);
    WriteSmallFiles(smallSource, 100 + static_cast<unsigned>(outage.count()));
    WriteFile(large,
              largeContent.substr(0, largeContent.size() - outage.count()));  // a new version
    const std::size_t storedBefore = StoredContents();

    TCliRun largeRun, largeRestoreRun, smallRun, restoreRun;
    {
      // The large file first, both ways: still on its way when the others
      // move. The restore gets the version stored before this round.
      std::jthread largeThread =
          Launch(Call({"backup", large.parent_path().string()}, false), largeRun, work / "t1");
      ASSERT_TRUE(Await([&] { return LargestIn(server.DataDir() / "staging") >= 3 * 262144; }));
      std::jthread largeRestoreThread = Launch(
          Call({"restore", "--to", largeRestored.string(), "--flat", large.parent_path().string()},
               false),
          largeRestoreRun, work / "t4");
      ASSERT_TRUE(Await([&] { return LargestIn(largeRestored) >= 3 * 262144; }));
      // Then the small files; the restore, the quicker of the two, once the
      // backup has stored some.
      std::jthread smallThread =
          Launch(Call({"backup", smallSource.string()}, true), smallRun, work / "t2");
      ASSERT_TRUE(Await([&] { return StoredContents() >= storedBefore + 10; }));
      std::jthread restoreThread =
          Launch(Call({"restore", "--to", restored.string(), restoreSource.string()}, true),
                 restoreRun, work / "t3");
      ASSERT_TRUE(Await([&] {
        return CountFiles(restored, [](const fs::path& p) { return p.extension() == ".bin"; }) >=
               10;
      }));
      Outage(outage);
    }

    const struct {
      const char* what;
      const TCliRun& run;
      long long files;
    } runs[] = {{"large backup", largeRun, 1},
                {"large restore", largeRestoreRun, 1},
                {"small backup", smallRun, 1500},
                {"small restore", restoreRun, 1500}};
    for (const auto& r : runs) {
      SCOPED_TRACE(r.what);
      EXPECT_EQ(r.run.exitCode, 0) << r.run.err;
      // The outage came while the run moved files.
      EXPECT_NE(r.run.err.find("waiting for the server"), std::string::npos) << r.run.err;
      auto summary = CliSummary(r.run.err);
      EXPECT_EQ(summary["FileErrorCount"], 0);
      EXPECT_EQ(summary["FileDoneCount"] + summary["FileCheckedAndNoChangeCount"], r.files);
    }
    EXPECT_TRUE(Tree(restored / restoreSource.relative_path()) == Tree(restoreSource));
    EXPECT_TRUE(ReadFile(largeRestored / "big.bin") == storedLarge);
    // The large file went on from where it was cut, in both directions: a
    // start from the first byte would move the part before the cut again.
    EXPECT_LT(LastMegabytes(largeRun.err, " MB sent"), 64.5) << largeRun.err;
    EXPECT_LT(LastMegabytes(largeRestoreRun.err, " MB received"), 64.5) << largeRestoreRun.err;

    // What the server now holds is what was sent.
    const fs::path back = work / ("back" + tag);
    ASSERT_EQ(
        Run({"restore", "--to", back.string(), "--flat", large.parent_path().string()}).exitCode,
        0);
    storedLarge = ReadFile(large);
    EXPECT_TRUE(ReadFile(back / "big.bin") == storedLarge);
    ASSERT_EQ(Run({"restore", "--to", back.string(), smallSource.string()}).exitCode, 0);
    EXPECT_TRUE(Tree(back / smallSource.relative_path()) == Tree(smallSource));
  }
}

// The server stays away past the wait's window (shortened here): the run
// waits, saying so, then the files it could not move fail as "server
// unreachable", and the CLI says so with its exit status 3 (and as JSON
// events: progress while waiting, each file with its issue).
TEST_F(CliOutage, ServerGoneForGoodFailsTheRemainingFilesAsUnreachable) {
  port = server.Port();
  const fs::path source = work / "small";
  WriteSmallFiles(source, 5);
  const std::size_t storedBefore = StoredContents();
  TCliCall call = Call({"--json", "backup", source.string()}, true);
  call.env.emplace_back("SOLVANE_SERVER_WAIT_SECONDS", "2");
  bool killed = false;
  call.whileRunning = [&](int, const std::string&) {
    if (!killed && StoredContents() >= storedBefore + 50) {
      server.Kill();
      killed = true;
    }
  };
  // Bounded: a client that waits on for ever is stopped (and fails below).
  const auto giveUpBy = std::chrono::steady_clock::now() + 90s;
  call.stopWhen = [&] { return std::chrono::steady_clock::now() > giveUpBy; };
  const TCliRun run = RunCliProcess(call, work);
  ASSERT_TRUE(killed);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_NE(run.err.find("waiting for the server"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("\"waiting\":true"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"issue\":\"unreachable\",\"reason\":\"server unreachable\""),
            std::string::npos)
      << run.out;
  auto summary = CliSummary(run.err);
  EXPECT_GT(summary["FileErrorCount"], 0);
  EXPECT_EQ(summary["FileDoneCount"] + summary["FileErrorCount"], 1500);
}

}  // namespace
}  // namespace solvane::testing
