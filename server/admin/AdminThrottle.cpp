// `admin throttle list|clear`: the sign-in limits in force (auth/SignInGuard)
// and lifting them, e.g. for a user who must sign in now from a new machine.

#include "admin/AdminCli.h"
#include "auth/SignInGuard.h"

namespace solvane::server {

namespace {

int Fail(TAdminContext& ctx, const std::string& message) {
  ctx.err << "error: " << message << "\n";
  return 1;
}

// A device is shown by the start of its token's hash: enough to tell
// devices apart, useless to sign in with.
std::string SourceText(const TSignInLimitRow& row) {
  if (row.scope == kDeviceScope || row.scope == kSessionScope) return row.source.substr(0, 12);
  return row.source.empty() ? "-" : row.source;
}

int List(TAdminContext& ctx, const TAdminArgs&) {
  auto limits = ListSignInLimits(ctx.db);
  if (!limits.Ok()) return Fail(ctx, limits.Error());
  ctx.out << "account\tlimit\tsource\tattempts used\twait s\twrong passwords\tlast wrong\n";
  for (const TSignInLimitState& s : *limits)
    ctx.out << ForLog(s.row.account) << "\t" << s.row.scope << "\t" << SourceText(s.row) << "\t"
            << s.attemptsUsed << "/" << s.burst << "\t" << s.waitSeconds << "\t" << s.row.failures
            << "\t" << (s.row.lastFailure.empty() ? "-" : s.row.lastFailure) << "\n";
  return 0;
}

int Clear(TAdminContext& ctx, const TAdminArgs& a) {
  const std::string account = a.positional.empty() ? std::string() : a.positional[0];
  auto cleared = ClearSignInLimits(ctx.db, account);
  if (!cleared.Ok()) return Fail(ctx, cleared.Error());
  ctx.out << "cleared " << *cleared << " sign-in limit" << (*cleared == 1 ? "" : "s")
          << (account.empty() ? "" : " of " + account) << "\n";
  return 0;
}

}  // namespace

void RegisterAdminThrottleCommands(TAdminRegistry& r) {
  r.Add({"throttle",
         "list",
         "throttle list",
         "list the sign-in limits in force: per account, per address and account, per known "
         "device, with the attempts used and the wait",
         0,
         0,
         {},
         List});
  r.Add({"throttle",
         "clear",
         "throttle clear [ACCOUNT]",
         "lift the sign-in limits of ACCOUNT, or of every account",
         0,
         1,
         {},
         Clear});
}

}  // namespace solvane::server
