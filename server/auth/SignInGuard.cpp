#include "auth/SignInGuard.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>

#include "auth/PasswordHash.h"
#include "storage/BlobStore.h"
#include "storage/DeviceTokenStore.h"

namespace solvane::server {

namespace {

constexpr int kDeviceTokenBytes = 32;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t NowSeconds() { return NowMs() / 1000; }

std::string LocalNowText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// The limits of attempts taken while the database could not be written.
class TMemoryLimits {
 public:
  std::int64_t Take(const std::vector<TSignInLimit>& limits, std::int64_t nowMs) {
    std::lock_guard g(m_mutex);
    std::erase_if(m_fullAt, [&](const auto& entry) { return entry.second <= nowMs; });
    std::int64_t wait = 0;
    std::vector<std::int64_t> next;
    for (const auto& l : limits) {
      auto it = m_fullAt.find(KeyOf(l));
      const std::int64_t after =
          FullAtAfterAttempt(it == m_fullAt.end() ? nowMs : it->second, nowMs, l);
      wait = std::max(wait, WaitBefore(after, nowMs, l));
      next.push_back(after);
    }
    if (wait > 0) return wait;
    for (std::size_t i = 0; i < limits.size(); ++i) m_fullAt[KeyOf(limits[i])] = next[i];
    return 0;
  }

  void GiveBack(const std::vector<TSignInLimit>& limits, std::int64_t nowMs) {
    std::lock_guard g(m_mutex);
    for (const auto& l : limits)
      if (auto it = m_fullAt.find(KeyOf(l)); it != m_fullAt.end())
        it->second = FullAtAfterGiveBack(it->second, nowMs, l);
  }

 private:
  static std::string KeyOf(const TSignInLimit& l) {
    return l.scope + '\n' + l.account + '\n' + l.source;
  }
  std::mutex m_mutex;
  std::map<std::string, std::int64_t> m_fullAt;
};

TMemoryLimits& MemoryLimits() {
  static TMemoryLimits limits;
  return limits;
}

int WholeSeconds(std::int64_t ms) { return static_cast<int>((ms + 999) / 1000); }

}  // namespace

TStoreResult<std::string> KnownDevice(Database& db, const std::string& account,
                                      const std::string& deviceToken) {
  if (deviceToken.size() != 2 * kDeviceTokenBytes) return std::string();
  const std::string hash = Sha256Hex(deviceToken);
  auto known = TDeviceTokenStore(db).Known(hash, account);
  if (!known.Ok()) return TStoreError{known.Error()};
  return *known ? hash : std::string();
}

TSignInLimit LimitFor(const std::string& scope, const std::string& account,
                      const std::string& source) {
  if (scope == kDeviceScope || scope == kSessionScope)
    return {scope, account, source, kDeviceBurst, kDeviceIntervalMs};
  if (scope == kAddressScope) return {scope, account, source, kAddressBurst, kAddressIntervalMs};
  return {kAccountScope, account, "", kAccountBurst, kAccountIntervalMs};
}

std::vector<TSignInLimit> LimitsOf(const TSignInAttempt& a) {
  if (!a.sessionHash.empty()) return {LimitFor(kSessionScope, a.account, a.sessionHash)};
  if (!a.deviceHash.empty()) return {LimitFor(kDeviceScope, a.account, a.deviceHash)};
  return {LimitFor(kAddressScope, a.account, a.address), LimitFor(kAccountScope, a.account, "")};
}

int BeginSignIn(Database& db, TSignInAttempt& attempt) {
  const std::int64_t now = NowMs();
  static std::atomic<bool> inMemory{false};  // said once when it begins
  auto waitMs = TSignInLimitStore(db).Take(LimitsOf(attempt), now);
  if (waitMs.Ok()) {
    inMemory = false;
    return WholeSeconds(*waitMs);
  }
  if (!inMemory.exchange(true))
    std::cerr << "sign-in limits kept in memory: " << waitMs.Error() << std::endl;
  attempt.takenInMemory = true;
  return WholeSeconds(MemoryLimits().Take(LimitsOf(attempt), now));
}

TStoreResult<void> GiveBackSignIn(Database& db, const TSignInAttempt& attempt) {
  if (!attempt.takenInMemory) return TSignInLimitStore(db).GiveBack(LimitsOf(attempt), NowMs());
  MemoryLimits().GiveBack(LimitsOf(attempt), NowMs());
  return {};
}

TStoreResult<void> NoteFailedSignIn(Database& db, const TSignInAttempt& attempt) {
  if (attempt.takenInMemory) return {};  // the log line is the only record
  return TSignInLimitStore(db).NoteFailure(LimitsOf(attempt), LocalNowText());
}

TStoreResult<std::string> IssueDeviceToken(Database& db, const std::string& account) {
  std::string token = RandomHex(kDeviceTokenBytes);
  auto added = TDeviceTokenStore(db).Add(Sha256Hex(token), account, NowSeconds());
  if (!added.Ok()) return TStoreError{added.Error()};
  return token;
}

TStoreResult<void> TouchDevice(Database& db, const std::string& deviceHash) {
  return TDeviceTokenStore(db).Touch(deviceHash, NowSeconds());
}

TStoreResult<std::vector<TSignInLimitState>> ListSignInLimits(Database& db) {
  const std::int64_t now = NowMs();
  auto rows = TSignInLimitStore(db).List(now);
  if (!rows.Ok()) return TStoreError{rows.Error()};
  std::vector<TSignInLimitState> states;
  for (auto& row : *rows) {
    const TSignInLimit limit = LimitFor(row.scope, row.account, row.source);
    const std::int64_t ahead = row.fullAtMs - now;
    const std::int64_t waitMs =
        WaitBefore(FullAtAfterAttempt(row.fullAtMs, now, limit), now, limit);
    const int used =
        std::min(limit.burst, static_cast<int>((ahead + limit.intervalMs - 1) / limit.intervalMs));
    states.push_back({std::move(row), used, limit.burst, WholeSeconds(waitMs)});
  }
  return states;
}

TStoreResult<int> ClearSignInLimits(Database& db, const std::string& account) {
  return TSignInLimitStore(db).Clear(account.empty() ? std::nullopt
                                                     : std::optional<std::string>(account));
}

std::string ForLog(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

}  // namespace solvane::server
