#include "net/MemoryBudget.h"

#include <unistd.h>

#include <fstream>

#include <algorithm>

namespace solvane::server {

TBudgetHold& TBudgetHold::operator=(TBudgetHold&& o) noexcept {
  if (this == &o) return *this;
  Release();
  m_budget = o.m_budget;
  m_user = std::move(o.m_user);
  m_bytes = o.m_bytes;
  o.m_budget = nullptr;
  o.m_bytes = 0;
  return *this;
}

void TBudgetHold::Release() {
  if (m_budget && m_bytes > 0) m_budget->Give(m_user, m_bytes);
  m_budget = nullptr;
  m_bytes = 0;
}

std::optional<TBudgetHold> TMemoryBudget::TryTake(const std::string& user, std::size_t bytes) {
  std::lock_guard g(m_mutex);
  if (m_held + bytes > m_limit && m_byUser.count(user)) return std::nullopt;
  return TakeLocked(user, bytes);
}

TBudgetHold TMemoryBudget::Take(const std::string& user, std::size_t bytes) {
  std::lock_guard g(m_mutex);
  return TakeLocked(user, bytes);
}

TBudgetHold TMemoryBudget::TakeLocked(const std::string& user, std::size_t bytes) {
  m_held += bytes;
  if (!user.empty() && bytes > 0) m_byUser[user] += bytes;
  return TBudgetHold(this, user, bytes);
}

void TMemoryBudget::Park(const std::string& user, std::function<void()> retry) {
  std::lock_guard g(m_mutex);
  m_parked.push_back({user, std::move(retry)});
}

void TMemoryBudget::OnGiveBack(std::function<void()> listener) {
  m_listeners.push_back(std::move(listener));
}

std::size_t TMemoryBudget::Held() const {
  std::lock_guard g(m_mutex);
  return m_held;
}

std::size_t TMemoryBudget::HeldBy(const std::string& user) const {
  std::lock_guard g(m_mutex);
  auto it = m_byUser.find(user);
  return it == m_byUser.end() ? 0 : it->second;
}

void TMemoryBudget::Give(const std::string& user, std::size_t bytes) {
  std::vector<TParked> woken;
  {
    std::lock_guard g(m_mutex);
    m_held -= bytes;
    if (!user.empty()) {
      auto it = m_byUser.find(user);
      if ((it->second -= bytes) == 0) m_byUser.erase(it);
    }
    woken = TakeWoken(user);
  }
  for (auto& p : woken) p.retry();
  for (auto& l : m_listeners) l();
}

// Under the limit every parked taker may fit; over it, only the takers of a
// user who now holds nothing. Those holding least come first.
std::vector<TMemoryBudget::TParked> TMemoryBudget::TakeWoken(const std::string& user) {
  std::vector<TParked> woken;
  const bool room = m_held < m_limit;
  if (!room && (user.empty() || m_byUser.count(user))) return woken;
  auto wakes = [&](const TParked& p) { return room || p.user == user; };
  auto split = std::stable_partition(m_parked.begin(), m_parked.end(),
                                     [&](const TParked& p) { return !wakes(p); });
  std::move(split, m_parked.end(), std::back_inserter(woken));
  m_parked.erase(split, m_parked.end());
  auto held = [&](const TParked& p) {
    auto it = m_byUser.find(p.user);
    return it == m_byUser.end() ? std::size_t{0} : it->second;
  };
  std::stable_sort(woken.begin(), woken.end(),
                   [&](const TParked& a, const TParked& b) { return held(a) < held(b); });
  return woken;
}

namespace {

// Resident bytes of this process now; 0 when the system does not say.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

std::size_t ClientShareOf(std::size_t serverLimit) {
  const std::size_t own = ResidentBytes();
  const std::size_t floor = serverLimit / 2;
  return own < serverLimit - floor ? serverLimit - own : floor;
}

}  // namespace solvane::server
