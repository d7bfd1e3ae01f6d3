#pragma once
// The bytes the whole server holds for its clients: requests read and not yet
// answered, replies not yet sent, and what a running bulk request is expected
// to build. Beyond the limit more is granted only to a user who holds
// nothing, so every user keeps making progress while the ones holding the
// most wait for their replies to drain. Nothing is ever refused: a taker that
// does not fit waits (TBudgetHold, Park) until bytes come back.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace solvane::server {

class TMemoryBudget;

// What of the server's memory limit is left for its clients: the limit less
// what the process holds already (database caches, workers, code), read when
// the server starts; at least half the limit. The administrator's figure is
// the server's size, not the size of its buffers alone.
std::size_t ClientShareOf(std::size_t serverLimit);

// Bytes taken from a budget, given back when the hold ends.
class TBudgetHold {
 public:
  TBudgetHold() = default;
  TBudgetHold(TMemoryBudget* budget, std::string user, std::size_t bytes)
      : m_budget(budget), m_user(std::move(user)), m_bytes(bytes) {}
  TBudgetHold(TBudgetHold&& o) noexcept { *this = std::move(o); }
  TBudgetHold& operator=(TBudgetHold&& o) noexcept;
  TBudgetHold(const TBudgetHold&) = delete;
  TBudgetHold& operator=(const TBudgetHold&) = delete;
  ~TBudgetHold() { Release(); }

  void Release();
  std::size_t Bytes() const { return m_bytes; }

 private:
  TMemoryBudget* m_budget = nullptr;
  std::string m_user;  // empty: counted in the total only
  std::size_t m_bytes = 0;
};

class TMemoryBudget {
 public:
  explicit TMemoryBudget(std::size_t limit) : m_limit(limit) {}

  // Takes `bytes` for `user` when they fit under the limit or the user holds
  // nothing; nullopt otherwise.
  std::optional<TBudgetHold> TryTake(const std::string& user, std::size_t bytes);
  // Takes them whatever the total: small requests (counted in the total, not
  // against their user) and the replies of requests already answered.
  TBudgetHold Take(const std::string& user, std::size_t bytes);

  // `retry` is called once (on the thread giving bytes back) when bytes came
  // back that may let `user` take more; callers holding the least first.
  void Park(const std::string& user, std::function<void()> retry);
  // Called after every give-back (the scheduler's wake-up).
  void OnGiveBack(std::function<void()> listener);

  std::size_t Limit() const { return m_limit; }
  std::size_t Held() const;
  std::size_t HeldBy(const std::string& user) const;

 private:
  friend class TBudgetHold;
  struct TParked {
    std::string user;
    std::function<void()> retry;
  };
  TBudgetHold TakeLocked(const std::string& user, std::size_t bytes);
  void Give(const std::string& user, std::size_t bytes);
  std::vector<TParked> TakeWoken(const std::string& user);

  const std::size_t m_limit;
  mutable std::mutex m_mutex;
  std::size_t m_held = 0;
  std::unordered_map<std::string, std::size_t> m_byUser;
  std::vector<TParked> m_parked;
  std::vector<std::function<void()>> m_listeners;  // set before serving
};

}  // namespace solvane::server
