#pragma once
// Limits on sign-in attempts, kept in the database so every server process
// and the admin command see the same state.
//
// An attempt is taken before its password is checked. A client that signed
// in before as that user presents its device token and is limited only per
// device; any other attempt is limited per (address, account) and per
// account. So guesses from elsewhere never slow down a known device, and one
// user's typos behind a shared address never slow down a colleague. A right
// password gives its attempt back; nothing escalates, so a refused user
// waits at most one interval.

#include <cstdint>
#include <string>
#include <vector>

#include "storage/Database.h"
#include "storage/SignInLimitStore.h"
#include "storage/StoreResult.h"

namespace solvane::server {

// Every account: 5 attempts at once, then one every 12 s (5 a minute),
// whatever the number of addresses and connections.
constexpr int kAccountBurst = 5;
constexpr std::int64_t kAccountIntervalMs = 12'000;
// One address at one account: 3 at once, then one every 20 s; within the
// account's allowance, so one address cannot take it all.
constexpr int kAddressBurst = 3;
constexpr std::int64_t kAddressIntervalMs = 20'000;
// One known device (of its own user only): 5 at once, then one every 12 s.
constexpr int kDeviceBurst = 5;
constexpr std::int64_t kDeviceIntervalMs = 12'000;

inline constexpr const char* kAccountScope = "account";
inline constexpr const char* kAddressScope = "address";
inline constexpr const char* kDeviceScope = "device";
// The old password of a password change, per session (with the device's
// allowance): a session taken over cannot guess it in parallel.
inline constexpr const char* kSessionScope = "session";

struct TSignInAttempt {
  std::string account;
  std::string address;
  std::string deviceHash;      // the known device's token hash; empty for any other client
  bool takenInMemory = false;  // set by BeginSignIn when the database could not be written
  std::string sessionHash;     // set for the old password of a password change
};

// The hash of `deviceToken` when it names a device of `account`, else empty.
TStoreResult<std::string> KnownDevice(Database& db, const std::string& account,
                                      const std::string& deviceToken);
// The allowance of one limited source.
TSignInLimit LimitFor(const std::string& scope, const std::string& account,
                      const std::string& source);
// The limits an attempt counts against.
std::vector<TSignInLimit> LimitsOf(const TSignInAttempt& attempt);
// Takes the attempt: 0 when its password may be checked, else the seconds
// to wait. When the database cannot be written (a full disk) the attempt is
// taken from limits in this process's memory, so sign-in needs no space and
// stays limited.
int BeginSignIn(Database& db, TSignInAttempt& attempt);
// The password was right (or could not be checked): the attempt is given back.
TStoreResult<void> GiveBackSignIn(Database& db, const TSignInAttempt& attempt);
// The password was wrong: the attempt stays taken and is counted.
TStoreResult<void> NoteFailedSignIn(Database& db, const TSignInAttempt& attempt);
// A new device token for a client that just signed in as `account`; only
// its hash is stored.
TStoreResult<std::string> IssueDeviceToken(Database& db, const std::string& account);
TStoreResult<void> TouchDevice(Database& db, const std::string& deviceHash);

// A limit as the admin listing shows it.
struct TSignInLimitState {
  TSignInLimitRow row;
  int attemptsUsed = 0;  // of the limit's burst, not yet back
  int burst = 0;
  int waitSeconds = 0;  // until the next attempt may start; 0 when one may now
};
// The limits in force now.
TStoreResult<std::vector<TSignInLimitState>> ListSignInLimits(Database& db);
// Lifts the limits of one account (every limit when account is empty).
TStoreResult<int> ClearSignInLimits(Database& db, const std::string& account);

// An account or address as it may appear in a log line: control characters
// become '?', so a crafted user code cannot forge lines.
std::string ForLog(const std::string& text);

}  // namespace solvane::server
