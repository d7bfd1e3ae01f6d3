#pragma once
// The workers that run requests, and the order they take them in. Requests
// wait per user, then per connection, and the workers serve the users in
// turn, so one user's backlog delays another user's request by about one
// request's time per worker, not by the backlog. Cheap requests (sign-in,
// checks, small reads) have their own lane, taken first and with workers
// kept for it, so they never wait behind transfers and big listings. A user
// runs a bounded number of requests at once in each lane, and a bulk request
// starts only once the memory budget grants what its reply is expected to
// take (net/MemoryBudget).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/MemoryBudget.h"

namespace solvane::server {

enum class TLane { Cheap = 0, Bulk = 1 };

struct TJob {
  std::string user;        // whose turn it waits for
  const void* connection;  // its connection, served in turn among the user's
  TLane lane = TLane::Cheap;
  std::size_t reserve = 0;  // bytes taken from the budget before a bulk job runs
  std::function<void(TBudgetHold reserved)> run;
};

struct TSchedulerLimits {
  int workers = 64;
  int runningPerUser = 4;  // per lane
  int keptForCheap = 8;    // workers bulk jobs never take
};

class TFairScheduler {
 public:
  TFairScheduler(const TSchedulerLimits& limits, TMemoryBudget& budget);
  ~TFairScheduler();
  TFairScheduler(const TFairScheduler&) = delete;
  TFairScheduler& operator=(const TFairScheduler&) = delete;

  void Submit(TJob job);
  // Drops the connection's jobs not yet started.
  void Forget(const void* connection);
  // Drops what waits and joins the workers once their jobs end.
  void Stop();

 private:
  struct TUserQueue {
    std::deque<const void*> turns;  // connections with waiting jobs
    std::unordered_map<const void*, std::deque<TJob>> waiting;
    int running = 0;
  };
  struct TLaneQueue {
    std::deque<std::string> turns;  // users with waiting jobs
    std::unordered_map<std::string, TUserQueue> users;
    int running = 0;
  };

  void Work();
  bool PickLocked(TJob& job, TBudgetHold& reserved);
  bool PickFrom(TLaneQueue& lane, TJob& job, TBudgetHold& reserved);
  void DoneLocked(TLane lane, const std::string& user);
  void WakeLocked();

  const TSchedulerLimits m_limits;
  TMemoryBudget& m_budget;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::uint64_t m_epoch = 0;  // changes whenever a waiting job may have become runnable
  bool m_stopping = false;
  TLaneQueue m_lanes[2];
  std::vector<std::thread> m_threads;
};

}  // namespace solvane::server
