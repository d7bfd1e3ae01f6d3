// Whether a running solvane-server stays fair to a legitimate client while
// one signed-in user loads it: N connections of the load user share one
// session, each keeping a batch of requests in flight (listing a folder of
// many entries, downloading or uploading 16 files of one segment), while a
// victim client signs in again every ~0.5 s and lists its small folder.
// Reports the victim's latencies and the server's peak memory per case.
//
//   bench_server_fairness --port N --password P --server-pid PID
//       [--load-user load] [--victim-user victim] [--seconds 20]
//       [--connections 4,16,64] [--depth 16] [--entries 20000]
//       [--loads list,download,upload] [--results FILE]
//
// Exit status 0 when every victim sample succeeded and the load ran.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "FairnessLoad.h"
#include "api/BrowseApi.h"
#include "api/UpDownApi.h"
#include "wire/QorWithProtocol.h"

using namespace solvane;
using namespace solvane::bench;
using Clock = std::chrono::steady_clock;

namespace {

struct TOptions {
  int port = 0;
  std::string password, loadUser = "load", victimUser = "victim";
  std::string connections = "4,16,64", loads = "list,download,upload", results;
  int seconds = 20, depth = 16, entries = 20000, serverPid = 0;
};

const std::string kVictimFolder = "C:/victim-docs";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// ---- Preparing the stores ----

api::TUpObject FileIn(const std::string& user, const std::string& folder, const std::string& name,
                      std::int64_t size) {
  api::TUpObject object;
  object.UCode = user;
  object.TaskID = static_cast<std::int32_t>(kLoadDate);
  object.TaskKind = kBackupKind;
  object.ObjectName = name;
  object.ObjectFolder = folder;
  object.ObjectSize = size;
  object.ObjectDate = kLoadDate;
  return object;
}

api::TUpSegment OneSegment() {
  api::TUpSegment segment;
  segment.SessionID = static_cast<std::int32_t>(kLoadDate + 1);
  segment.SegmentCount = 1;
  return segment;
}

// Checks and uploads the files (each one segment, at most 1000 a request).
bool UploadAll(TQorTCPClient& client, const std::vector<api::TUpObject>& files,
               const std::vector<std::string>& contents) {
  for (std::size_t first = 0; first < files.size(); first += 1000) {
    const std::size_t end = std::min(files.size(), first + 1000);
    const std::vector<api::TUpObject> batch(files.begin() + first, files.begin() + end);
    std::vector<std::int32_t> ids;
    for (std::size_t i = first; i < end; ++i) ids.push_back(static_cast<std::int32_t>(i + 1));
    std::vector<api::TUpObject> toSend;
    std::vector<api::TUpSegment> segments;
    std::vector<std::string_view> bytes;
    const auto checks = api::UpDownCheckMany(client, batch, ids);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (!checks[i]) {
        std::cerr << "check of " << batch[i].ObjectName << ": " << checks[i].status.Describe()
                  << "\n";
        return false;
      }
      if (checks[i].value.Action != 1) continue;
      toSend.push_back(batch[i]);
      segments.push_back(OneSegment());
      bytes.push_back(contents[first + i]);
    }
    for (const api::TApiStatus& status : api::UpDownUpLoadMany(client, toSend, segments, bytes))
      if (!status) {
        std::cerr << "upload: " << status.Describe() << "\n";
        return false;
      }
  }
  return true;
}

bool PrepareVictim(TQorTCPClient& client, const std::string& user) {
  std::vector<api::TUpObject> files;
  std::vector<std::string> contents;
  for (int i = 0; i < 3; ++i) {
    contents.push_back(XorShiftBytes(500 + i, 1000 + 1000 * i));
    files.push_back(FileIn(user, kVictimFolder, "doc" + std::to_string(i) + ".txt",
                           static_cast<std::int64_t>(contents.back().size())));
  }
  return UploadAll(client, files, contents);
}

bool PrepareLoad(TQorTCPClient& client, const std::string& user, int entries) {
  std::vector<api::TUpObject> files;
  std::vector<std::string> contents;
  for (int i = 0; i < entries; ++i) {
    contents.push_back(XorShiftBytes(i, 64));
    files.push_back(FileIn(user, kListFolder, "e" + std::to_string(i) + ".txt", 64));
  }
  for (int i = 0; i < kLoadFiles; ++i) {
    contents.push_back(XorShiftBytes(100000 + i, kSegmentSize));
    files.push_back(FileIn(user, kBigFolder, BigFileName(i), kSegmentSize));
  }
  return UploadAll(client, files, contents);
}

// A pool of one connection signed in as user; null (with a note) when not.
std::unique_ptr<TQorTCPClientPool> SignedIn(const TOptions& o, const std::string& user,
                                            std::string* deviceToken = nullptr) {
  auto pool = ConnectTo(o.port, "Public0");
  if (!pool) {
    std::cerr << "cannot connect to port " << o.port << "\n";
    return nullptr;
  }
  TSignIn who{o.port, user, o.password};
  const auto login = SignIn(*pool, who);
  if (!login) {
    std::cerr << "cannot sign in as " << user << ": " << login.status.Describe() << "\n";
    return nullptr;
  }
  if (deviceToken) *deviceToken = login.value.DeviceToken;
  return pool;
}

// ---- The victim ----

struct TVictimSamples {
  std::vector<double> signInMs, signInAndListMs;
  int failed = 0;
  std::string lastFailure;
};

// One sample as a client opening the restore browser: a new connection,
// a sign-in with the device's token, the listing of its folder.
void VictimOnce(const TOptions& o, const std::string& deviceToken, TVictimSamples& samples) {
  const auto start = Clock::now();
  auto pool = ConnectTo(o.port, "Public0");
  if (!pool) {
    ++samples.failed;
    samples.lastFailure = "no connection";
    return;
  }
  api::TLoginRequest request;
  request.UCode = o.victimUser;
  request.UPwd = o.password;
  request.UIPAddr = "127.0.0.1";
  request.LoginTime = std::chrono::system_clock::now();
  request.DeviceToken = deviceToken;
  const auto login = api::UserLogin(*pool, request);
  const auto signedIn = Clock::now();
  if (!login) {
    ++samples.failed;
    samples.lastFailure = "sign-in: " + login.status.Describe();
    return;
  }
  pool->SetToken(login.value.Token);
  const auto listed = api::BrowseFiles(*pool, o.victimUser, kBackupKind, kVictimFolder);
  const auto end = Clock::now();
  if (!listed || listed.value.size() != 3) {
    ++samples.failed;
    samples.lastFailure = listed ? "listing of " + std::to_string(listed.value.size()) + " entries"
                                 : "listing: " + listed.status.Describe();
    return;
  }
  samples.signInMs.push_back(Ms(signedIn - start));
  samples.signInAndListMs.push_back(Ms(end - start));
}

TVictimSamples RunVictim(const TOptions& o, const std::string& deviceToken,
                         const std::atomic<bool>& stop) {
  TVictimSamples samples;
  auto next = Clock::now();
  while (!stop.load()) {
    VictimOnce(o, deviceToken, samples);
    next += std::chrono::milliseconds(500);
    while (!stop.load() && Clock::now() < next)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Clock::now() > next) next = Clock::now();  // a slow sample delays the next
  }
  return samples;
}

// ---- The server's memory ----

// Resets the peak resident size (VmHWM) of the process.
void ResetPeak(int pid) {
  std::ofstream(std::string("/proc/") + std::to_string(pid) + "/clear_refs") << "5";
}

double PeakMiB(int pid) {
  std::ifstream status(std::string("/proc/") + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

// ---- One case ----

struct TCaseResult {
  std::string load;
  int connections = 0;
  TVictimSamples victim;
  double peakMiB = 0, requestsPerSecond = 0;
  std::int64_t loadFailures = 0;
  std::string loadFailure;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

TCaseResult RunCase(const TOptions& o, const std::string& load, int connections,
                    const std::string& loadToken, const std::string& deviceToken) {
  TCaseResult result{load, connections};
  ResetPeak(o.serverPid);
  std::vector<std::unique_ptr<TQorTCPClientPool>> pools;
  for (int c = 0; c < connections; ++c) {
    pools.push_back(ConnectTo(o.port, "Trans" + std::to_string(c)));
    if (!pools.back()) {
      result.loadFailures = -1;
      result.loadFailure = "cannot open load connection " + std::to_string(c);
      return result;
    }
    pools.back()->SetToken(loadToken);
  }
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> answered{0}, failed{0};
  TLoadShape shape{o.loadUser, o.depth, o.entries};
  std::string failure;
  std::mutex failureMutex;
  const auto start = Clock::now();
  {
    std::vector<std::jthread> threads;
    for (auto& pool : pools)
      if (load != "none")
        threads.emplace_back([&, client = &pool->Item(0)] {
          TLoadConnection connection(*client, load, shape);
          while (!stop.load()) {
            const TBatchOutcome batch = connection.RunBatch();
            answered += batch.ok;
            failed += batch.failed;
            if (!batch.failure.empty()) {
              std::lock_guard lock(failureMutex);
              failure = batch.failure;
            }
          }
        });
    std::jthread victim([&] { result.victim = RunVictim(o, deviceToken, stop); });
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    stop = true;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.peakMiB = PeakMiB(o.serverPid);
  result.requestsPerSecond = static_cast<double>(answered.load()) / seconds;
  result.loadFailures = failed.load();
  result.loadFailure = failure;
  return result;
}

std::string Row(const TCaseResult& r) {
  auto cell = [](double ms) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(ms < 10 ? 1 : 0);
    out << ms << " ms";
    return out.str();
  };
  std::ostringstream row;
  row.setf(std::ios::fixed);
  row.precision(0);
  row << "| " << r.load << " | " << r.connections << " | "
      << cell(Percentile(r.victim.signInAndListMs, 0.5)) << " | "
      << cell(Percentile(r.victim.signInAndListMs, 0.95)) << " | "
      << cell(Percentile(r.victim.signInMs, 0.95)) << " | " << r.peakMiB << " | "
      << r.requestsPerSecond << " | " << r.victim.signInAndListMs.size() << "/"
      << r.victim.signInAndListMs.size() + static_cast<std::size_t>(r.victim.failed) << " | "
      << r.loadFailures << " |";
  return row.str();
}

bool ParseArgs(int argc, char** argv, TOptions& o) {
  const std::vector<TOption> options{
      {"--port", &o.port},           {"--password", &o.password},
      {"--load-user", &o.loadUser},  {"--victim-user", &o.victimUser},
      {"--seconds", &o.seconds},     {"--connections", &o.connections},
      {"--depth", &o.depth},         {"--entries", &o.entries},
      {"--loads", &o.loads},         {"--results", &o.results},
      {"--server-pid", &o.serverPid}};
  return ParseOptions(argc, argv, options) && o.port > 0 && o.serverPid > 0 && o.seconds > 0 &&
         o.depth > 0 && o.entries > 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  if (!ParseArgs(argc, argv, o)) {
    std::cerr << "usage: bench_server_fairness --port N --password P --server-pid PID "
                 "[--load-user load] [--victim-user victim] [--seconds 20] "
                 "[--connections 4,16,64] [--depth 16] [--entries 20000] "
                 "[--loads list,download,upload] [--results FILE]\n";
    return 2;
  }
  std::string deviceToken;
  auto victim = SignedIn(o, o.victimUser, &deviceToken);
  auto loader = SignedIn(o, o.loadUser);
  if (!victim || !loader) return 1;
  const auto prepared = Clock::now();
  if (!PrepareVictim(victim->Item(0), o.victimUser) ||
      !PrepareLoad(loader->Item(0), o.loadUser, o.entries))
    return 1;
  std::cerr << "prepared " << o.entries << " entries and " << kLoadFiles << " files in "
            << std::chrono::duration<double>(Clock::now() - prepared).count() << " s\n";

  std::vector<TCaseResult> results{RunCase(o, "none", 0, loader->Token(), deviceToken)};
  for (const std::string& load : Split(o.loads))
    for (const std::string& n : Split(o.connections)) {
      std::cerr << "load " << load << " over " << n << " connections\n";
      results.push_back(RunCase(o, load, std::stoi(n), loader->Token(), deviceToken));
    }

  std::ostringstream table;
  table << "| load | N | victim median | victim p95 | sign-in p95 | server peak RSS MiB | load "
           "requests/s | victim samples ok | load failures |\n"
        << "|---|---|---|---|---|---|---|---|---|\n";
  bool sound = true;
  for (const TCaseResult& r : results) {
    table << Row(r) << "\n";
    if (r.victim.failed > 0 || r.victim.signInAndListMs.empty()) {
      sound = false;
      std::cerr << r.load << "/" << r.connections << ": victim failed " << r.victim.failed
                << " times, last: " << r.victim.lastFailure << "\n";
    }
    if (r.loadFailures != 0) {
      sound = false;
      std::cerr << r.load << "/" << r.connections << ": load failed " << r.loadFailures
                << " times, last: " << r.loadFailure << "\n";
    }
  }
  std::cout << table.str();
  if (!o.results.empty()) std::ofstream(o.results) << table.str();
  return sound ? 0 : 1;
}
