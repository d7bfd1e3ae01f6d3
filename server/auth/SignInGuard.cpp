#include "auth/SignInGuard.h"

#include <chrono>
#include <ctime>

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
  if (scope == kDeviceScope) return {scope, account, source, kDeviceBurst, kDeviceIntervalMs};
  if (scope == kAddressScope) return {scope, account, source, kAddressBurst, kAddressIntervalMs};
  return {kAccountScope, account, "", kAccountBurst, kAccountIntervalMs};
}

std::vector<TSignInLimit> LimitsOf(const TSignInAttempt& a) {
  if (!a.deviceHash.empty()) return {LimitFor(kDeviceScope, a.account, a.deviceHash)};
  return {LimitFor(kAddressScope, a.account, a.address), LimitFor(kAccountScope, a.account, "")};
}

TStoreResult<int> BeginSignIn(Database& db, const TSignInAttempt& attempt) {
  auto waitMs = TSignInLimitStore(db).Take(LimitsOf(attempt), NowMs());
  if (!waitMs.Ok()) return TStoreError{waitMs.Error()};
  return static_cast<int>((*waitMs + 999) / 1000);
}

TStoreResult<void> GiveBackSignIn(Database& db, const TSignInAttempt& attempt) {
  return TSignInLimitStore(db).GiveBack(LimitsOf(attempt), NowMs());
}

TStoreResult<void> NoteFailedSignIn(Database& db, const TSignInAttempt& attempt) {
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
    const std::int64_t waitMs = ahead - (limit.burst - 1) * limit.intervalMs;
    const int used = static_cast<int>((ahead + limit.intervalMs - 1) / limit.intervalMs);
    states.push_back({std::move(row), used, limit.burst,
                      waitMs > 0 ? static_cast<int>((waitMs + 999) / 1000) : 0});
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
