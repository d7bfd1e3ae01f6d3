#pragma once
// The signin_limits table: how many sign-in attempts each limited source
// (an account, an address guessing at an account, a known device) may still
// make. Attempts are taken before the password is checked, inside one
// transaction, so parallel attempts are limited exactly like serial ones.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/Database.h"
#include "storage/StoreResult.h"

namespace solvane::server {

// One limited source and its allowance: `burst` attempts at once, one more
// every `intervalMs`.
struct TSignInLimit {
  std::string scope;  // "account", "address", "device"
  std::string account;
  std::string source;  // "" for the account, the address, or the device token's hash
  int burst = 1;
  std::int64_t intervalMs = 1000;
};

// Each limit is a virtual schedule (the generic cell rate algorithm): the
// source's full-again time moves one interval later with each attempt, and an
// attempt may start while that stays within burst intervals of now.
// A full-again time later than burst intervals ahead (the clock was set back)
// counts as that far ahead, so a clock change never holds a source longer.
inline std::int64_t FullAtAfterAttempt(std::int64_t fullAtMs, std::int64_t nowMs,
                                       const TSignInLimit& l) {
  const std::int64_t latest = nowMs + l.burst * l.intervalMs;
  const std::int64_t from = fullAtMs > latest ? latest : fullAtMs;
  return (from > nowMs ? from : nowMs) + l.intervalMs;
}
// What the attempt that would move the full-again time to `after` must wait,
// in milliseconds; 0 when it may start now.
inline std::int64_t WaitBefore(std::int64_t after, std::int64_t nowMs, const TSignInLimit& l) {
  const std::int64_t over = after - nowMs - l.burst * l.intervalMs;
  return over > 0 ? over : 0;
}
// The full-again time once a taken attempt is given back.
inline std::int64_t FullAtAfterGiveBack(std::int64_t fullAtMs, std::int64_t nowMs,
                                        const TSignInLimit& l) {
  return fullAtMs - l.intervalMs > nowMs ? fullAtMs - l.intervalMs : nowMs;
}

struct TSignInLimitRow {
  std::string scope;
  std::string account;
  std::string source;
  std::int64_t fullAtMs = 0;
  std::int64_t failures = 0;
  std::string lastFailure;
};

class TSignInLimitStore {
 public:
  explicit TSignInLimitStore(Database& db) : m_db(db) {}

  // Takes one attempt from every limit, or from none when one of them has
  // none left. Returns 0 when taken, else the milliseconds until all of them
  // have one again. Rows that limit nothing any more are dropped.
  TStoreResult<std::int64_t> Take(const std::vector<TSignInLimit>& limits, std::int64_t nowMs);
  // Gives a taken attempt back (the password was right).
  TStoreResult<void> GiveBack(const std::vector<TSignInLimit>& limits, std::int64_t nowMs);
  // Counts a wrong password against each limit (for the listing).
  TStoreResult<void> NoteFailure(const std::vector<TSignInLimit>& limits, const std::string& when);

  // Rows still limiting at nowMs, by account, scope and source.
  TStoreResult<std::vector<TSignInLimitRow>> List(std::int64_t nowMs);
  // Removes the rows of one account, or every row when account is empty;
  // returns how many went.
  TStoreResult<int> Clear(const std::optional<std::string>& account);

 private:
  Database& m_db;
};

}  // namespace solvane::server
