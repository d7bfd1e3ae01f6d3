#include "net/FairScheduler.h"

namespace solvane::server {

TFairScheduler::TFairScheduler(const TSchedulerLimits& limits, TMemoryBudget& budget)
    : m_limits(limits), m_budget(budget) {
  m_budget.OnGiveBack([this] {
    std::lock_guard g(m_mutex);
    WakeLocked();
  });
  for (int i = 0; i < m_limits.workers; ++i) m_threads.emplace_back([this] { Work(); });
}

TFairScheduler::~TFairScheduler() { Stop(); }

// One worker at a time: a worker that finds a job wakes the next (Work), so
// a give-back or a new job never wakes them all.
void TFairScheduler::WakeLocked() {
  ++m_epoch;
  m_wake.notify_one();
}

void TFairScheduler::Submit(TJob job) {
  std::lock_guard g(m_mutex);
  if (m_stopping) return;
  TLaneQueue& lane = m_lanes[static_cast<int>(job.lane)];
  auto [userIt, newUser] = lane.users.try_emplace(job.user);
  TUserQueue& user = userIt->second;
  if (user.turns.empty()) lane.turns.push_back(job.user);
  auto& waiting = user.waiting[job.connection];
  if (waiting.empty()) user.turns.push_back(job.connection);
  waiting.push_back(std::move(job));
  WakeLocked();
}

void TFairScheduler::Forget(const void* connection) {
  std::vector<TJob> dropped;  // destroyed unlocked: their requests give bytes back
  {
    std::lock_guard g(m_mutex);
    for (TLaneQueue& lane : m_lanes) {
      for (auto userIt = lane.users.begin(); userIt != lane.users.end();) {
        TUserQueue& user = userIt->second;
        auto it = user.waiting.find(connection);
        if (it != user.waiting.end()) {
          for (TJob& j : it->second) dropped.push_back(std::move(j));
          user.waiting.erase(it);
          std::erase(user.turns, connection);
        }
        if (user.turns.empty()) std::erase(lane.turns, userIt->first);
        if (user.turns.empty() && user.running == 0)
          userIt = lane.users.erase(userIt);
        else
          ++userIt;
      }
    }
  }
}

void TFairScheduler::Stop() {
  {
    std::lock_guard g(m_mutex);
    if (m_stopping) return;
    m_stopping = true;
    m_wake.notify_all();
  }
  for (std::thread& t : m_threads) t.join();
  m_threads.clear();
  TLaneQueue dropped[2];
  {
    std::lock_guard g(m_mutex);
    std::swap(dropped, m_lanes);
  }
}

void TFairScheduler::Work() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    TJob job;
    TBudgetHold reserved;
    if (!PickLocked(job, reserved)) {
      const std::uint64_t seen = m_epoch;
      m_wake.wait(lock, [&] { return m_stopping || m_epoch != seen; });
      continue;
    }
    if (!m_lanes[0].turns.empty() || !m_lanes[1].turns.empty()) WakeLocked();
    lock.unlock();
    job.run(std::move(reserved));
    const TLane lane = job.lane;
    const std::string user = std::move(job.user);
    job = TJob{};  // its request and reply holds end outside the lock
    lock.lock();
    DoneLocked(lane, user);
  }
}

// The cheap lane first; bulk jobs only on the workers not kept for it.
bool TFairScheduler::PickLocked(TJob& job, TBudgetHold& reserved) {
  if (PickFrom(m_lanes[0], job, reserved)) return true;
  TLaneQueue& bulk = m_lanes[1];
  return bulk.running < m_limits.workers - m_limits.keptForCheap && PickFrom(bulk, job, reserved);
}

// The next user in turn that may run one more job: the user's next
// connection in turn gives its oldest job; both go to the back of their turns.
bool TFairScheduler::PickFrom(TLaneQueue& lane, TJob& job, TBudgetHold& reserved) {
  const bool bulk = &lane == &m_lanes[1];
  for (std::size_t tried = 0, n = lane.turns.size(); tried < n; ++tried) {
    std::string name = std::move(lane.turns.front());
    lane.turns.pop_front();
    TUserQueue& user = lane.users[name];
    const void* connection = user.turns.front();
    auto& waiting = user.waiting[connection];
    if (user.running < m_limits.runningPerUser) {
      std::optional<TBudgetHold> granted;
      if (bulk) granted = m_budget.TryTake(name, waiting.front().reserve);
      if (!bulk || granted) {
        if (granted) reserved = std::move(*granted);
        job = std::move(waiting.front());
        waiting.pop_front();
        user.turns.pop_front();
        if (waiting.empty())
          user.waiting.erase(connection);
        else
          user.turns.push_back(connection);
        ++user.running;
        ++lane.running;
        if (!user.turns.empty()) lane.turns.push_back(std::move(name));
        return true;
      }
    }
    lane.turns.push_back(std::move(name));
  }
  return false;
}

void TFairScheduler::DoneLocked(TLane laneKind, const std::string& name) {
  TLaneQueue& lane = m_lanes[static_cast<int>(laneKind)];
  --lane.running;
  auto it = lane.users.find(name);
  if (it != lane.users.end() && --it->second.running == 0 && it->second.turns.empty())
    lane.users.erase(it);
  ++m_epoch;  // this worker looks again before it waits
}

}  // namespace solvane::server
