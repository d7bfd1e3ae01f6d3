// One signed-in user's backlog against everyone else: the server serves users
// in turn and holds one memory budget for all connections. Bounds are taken
// from an unloaded run in the same test, never from the clock alone.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "StoreCalls.h"
#include "wire/QorWithHeaderLine.h"

namespace solvane::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kMiB = 1 << 20;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A connection that sends a batch of requests before it reads the first
// reply, as a client pipelines them.
class TPipelinedPeer {
 public:
  ~TPipelinedPeer() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool Connect(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{30, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  bool Send(const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // One reply; its ErrNo, -1 when the connection failed.
  int ReceiveErrNo() {
    std::string line;
    while (line.empty() || line.back() != '\n') {
      char c;
      if (::recv(m_fd, &c, 1, 0) != 1) return -1;
      line += c;
    }
    const THeaderLine h = ParseHeaderLine(line);
    std::string body(static_cast<std::size_t>(h.frameSize + h.extraSize), '\0');
    for (std::size_t got = 0; got < body.size();) {
      const ssize_t n = ::recv(m_fd, body.data() + got, body.size() - got, 0);
      if (n <= 0) return -1;
      got += static_cast<std::size_t>(n);
    }
    TQorPack reply;
    if (!reply.LoadFromStream(std::string_view(body).substr(0, h.frameSize))) return -1;
    return reply.ErrNo();
  }

 private:
  int m_fd = -1;
};

// depth copies of the request, each with its header line and the token.
std::string Batch(TQorPack request, const std::string& token, int depth) {
  const std::string frame = request.SaveToString();
  std::string out;
  for (int id = 1; id <= depth; ++id) {
    THeaderLine h;
    h.id = id;
    h.frameSize = static_cast<std::int64_t>(frame.size());
    h.token = token;
    out += BuildHeaderLine(h) + "\r\n" + frame;
  }
  return out;
}

// Connections that each keep a batch of one request in flight until stopped,
// counting replies that are not a success.
class TLoad {
 public:
  TLoad(int port, int connections, std::string batch, int depth) {
    for (int i = 0; i < connections; ++i)
      m_threads.emplace_back([this, port, batch, depth] {
        TPipelinedPeer peer;
        if (!peer.Connect(port)) return (void)++m_failed;
        while (!m_stop) {
          if (!peer.Send(batch)) return (void)++m_failed;
          for (int k = 0; k < depth; ++k) {
            if (peer.ReceiveErrNo() != 1)
              ++m_failed;
            else
              ++m_answered;
          }
        }
      });
  }
  ~TLoad() { Stop(); }
  void Stop() {
    m_stop = true;
    for (auto& t : m_threads)
      if (t.joinable()) t.join();
  }
  int Failed() const { return m_failed; }
  int Answered() const { return m_answered; }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_failed{0}, m_answered{0};
  std::vector<std::thread> m_threads;
};

TQorPack ListRequest(const std::string& user, const std::string& folder) {
  return MakeRequest(
      "TBrower.ShowFileObject",
      {{"UCode", user}, {"TaskKind", "100"}, {"RelatePath", folder}, {"IsInlcudeSubFolder", "1"}});
}

class Fairness : public ::testing::Test {
 protected:
  void StartWithUsers(const std::vector<std::string>& extraArgs = {}) {
    server.SetExtraArgs(extraArgs);
    ASSERT_TRUE(server.Start());
    server.AddUser("bulk", "pw-bulk");
    server.AddUser("victim", "pw-victim");
    ASSERT_TRUE(bulk.Connect(server.Port()));
    ASSERT_TRUE(bulk.Login("bulk", "pw-bulk"));
  }
  // count small files in one folder of bulk's store, stored a batch at a time.
  void StoreMany(const std::string& folder, int count, std::size_t size) {
    for (int first = 0; first < count; first += 200) {
      std::vector<TQorPack> singles;
      std::string data;
      for (int i = first; i < std::min(count, first + 200); ++i) {
        TFileSpec f{"bulk", 100, folder, "f" + std::to_string(i) + ".bin",
                    Bytes(size, static_cast<std::uint32_t>(i))};
        singles.push_back(UploadRequest(f, 0, f.Size()));
        data += f.content;
      }
      TQorPack many = ManyOf("TUpDown.UpLoadFiles", std::move(singles));
      ASSERT_TRUE(bulk.CallOk(many, data));
    }
  }
  // Seconds for a fresh connection of the victim to sign in and list its
  // (empty) top level, as the client does on start.
  double VictimSignInAndList() {
    const auto start = Clock::now();
    TTestClient victim;
    EXPECT_TRUE(victim.Connect(server.Port()));
    EXPECT_TRUE(victim.Login("victim", "pw-victim"));
    TQorPack list = ListRequest("victim", "");
    EXPECT_TRUE(victim.CallOk(list));
    return Seconds(Clock::now() - start);
  }
  double MedianOf(int runs, const std::function<double()>& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(run());
    return Median(times);
  }

  TServerProcess server;
  TTestClient bulk;
};

// The backlog of 16 connections of 16 big listings each would keep the
// victim waiting for dozens of listings if requests were served as they came;
// in turn it waits for about one listing.
TEST_F(Fairness, AnotherUsersBacklogDelaysSignInAndListingByAboutOneRequest) {
  StartWithUsers();
  StoreMany("C:/many", 3000, 16);
  const double oneListing = MedianOf(3, [&] {
    const auto start = Clock::now();
    TQorPack bigList = ListRequest("bulk", "C:/many");
    EXPECT_TRUE(bulk.CallOk(bigList));
    EXPECT_EQ(bigList.RecordSetCount(), 3000);
    return Seconds(Clock::now() - start);
  });
  const double unloaded = MedianOf(3, [&] { return VictimSignInAndList(); });

  constexpr int kDepth = 16;
  TLoad load(server.Port(), 16, Batch(ListRequest("bulk", "C:/many"), bulk.Token(), kDepth),
             kDepth);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the backlog builds up
  const double loaded = MedianOf(3, [&] { return VictimSignInAndList(); });
  const int answeredMeanwhile = load.Answered();
  load.Stop();

  // The bulk user's running listings (a few) share the processors with the
  // victim's requests, which may each wait for one listing to end.
  const double bound = 4 * unloaded + 8 * oneListing;
  std::cout << "[ fairness ] one big listing " << oneListing << " s, victim unloaded " << unloaded
            << " s, under load " << loaded << " s (bound " << bound << " s), " << answeredMeanwhile
            << " listings answered meanwhile" << std::endl;
  EXPECT_LT(loaded, bound);
  EXPECT_EQ(load.Failed(), 0);
}

// Sixteen connections pipelining downloads of 4 MiB replies would make the
// server hold hundreds of MiB; with the budget it holds about the limit, and
// every download is answered.
TEST_F(Fairness, PipelinedDownloadsStayWithinTheMemoryLimit) {
  constexpr std::int64_t kLimitMiB = 32;
  StartWithUsers({"--memory-limit", std::to_string(kLimitMiB)});
  StoreMany("C:/big", 16, static_cast<std::size_t>(kSeg));
  std::vector<TQorPack> files;
  for (int i = 0; i < 16; ++i) {
    TFileSpec f{"bulk", 100, "C:/big", "f" + std::to_string(i) + ".bin", {}};
    files.push_back(DownloadRequest(f, kSeg, f.date, 1));
  }
  const std::int64_t idle = ProcStatusBytes(server.Pid(), "VmRSS");

  constexpr int kDepth = 16;
  TLoad load(server.Port(), 16,
             Batch(ManyOf("TUpDown.DownLoadFiles", std::move(files)), bulk.Token(), kDepth),
             kDepth);
  while (load.Answered() < 16 * kDepth && load.Failed() == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  load.Stop();
  const std::int64_t peak = ProcStatusBytes(server.Pid(), "VmHWM");

  std::cout << "[ memory ] limit " << kLimitMiB << " MiB: idle " << idle / kMiB << " MiB, peak "
            << peak / kMiB << " MiB over " << load.Answered() << " downloads" << std::endl;
  EXPECT_EQ(load.Failed(), 0);
  // Replies being built may pass the limit by a few of their size.
  EXPECT_LT(peak - idle, 2 * kLimitMiB * kMiB);
}

}  // namespace
}  // namespace solvane::testing
