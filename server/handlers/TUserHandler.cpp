// Sign-in and the user's own account: the system profile call, TUser.Login,
// TUser.Regist, TUser.Logout, TUser.SelectOne, TUser.ChangePwd.

#include <iostream>

#include "auth/SignInGuard.h"
#include "handlers/Operations.h"
#include "handlers/Users.h"
#include "protocol/Dispatcher.h"
#include "storage/ProfileStore.h"
#include "storage/UserStore.h"

namespace solvane::server {

namespace {

void GetProfile(TRequestContext& ctx) {
  auto values = TProfileStore(ctx.Db()).All();
  if (!values.Ok()) {
    ctx.FailStorage(values.Error());
    return;
  }
  for (const auto& [key, value] : *values) ctx.Reply().AddString(1, key, value);
}

// Logs a refused or failed password check with its account and address.
void LogAttempt(const char* kind, const char* what, const TSignInAttempt& a,
                const std::string& detail = {}) {
  std::cerr << kind << " " << what << ": account '" << ForLog(a.account) << "' from "
            << ForLog(a.address) << (a.deviceHash.empty() ? "" : " (known device)") << detail
            << std::endl;
}

// A right password (or one that could not be checked) was no guess.
void GiveBack(const TSignInAttempt& attempt, TRequestContext& ctx) {
  auto given = GiveBackSignIn(ctx.Db(), attempt);
  if (!given.Ok()) std::cerr << "sign-in limit not given back: " << given.Error() << std::endl;
}

void NoteFailure(const TSignInAttempt& attempt, TRequestContext& ctx) {
  auto noted = NoteFailedSignIn(ctx.Db(), attempt);
  if (!noted.Ok()) std::cerr << "sign-in failure not counted: " << noted.Error() << std::endl;
}

// Takes the attempt before the password is checked, so parallel guesses are
// limited like serial ones (auth/SignInGuard). Returns false with the
// failure set when the attempt may not go on.
bool CheckSignIn(TRequestContext& ctx, TSignInAttempt& attempt) {
  if (const int wait = BeginSignIn(ctx.Db(), attempt); wait > 0) {
    LogAttempt("sign-in", "throttled", attempt, ", wait " + std::to_string(wait) + " s");
    return ctx.Fail(kErrTooManyAttempts,
                    "too many failed sign-ins; try again in " + std::to_string(wait) + " s");
  }
  auto passwordOk = CheckUserPassword(ctx.Db(), attempt.account, ctx.Str("UPwd"));
  if (!passwordOk.Ok() || *passwordOk) GiveBack(attempt, ctx);
  if (!passwordOk.Ok()) return ctx.FailStorage(passwordOk.Error());
  if (!*passwordOk) {
    LogAttempt("sign-in", "failed", attempt, ": wrong password");
    NoteFailure(attempt, ctx);
    return ctx.Fail(kErrWrongPassword, "wrong user code or password");
  }
  return true;
}

// The device token for the reply: a new one for a client that presented
// none (or an unknown one); empty when the client keeps the one it sent.
TStoreResult<std::string> DeviceTokenFor(TRequestContext& ctx, const TSignInAttempt& attempt) {
  if (attempt.deviceHash.empty()) return IssueDeviceToken(ctx.Db(), attempt.account);
  auto touched = TouchDevice(ctx.Db(), attempt.deviceHash);
  if (!touched.Ok()) return TStoreError{touched.Error()};
  return std::string();
}

void Login(TRequestContext& ctx) {
  const std::string code = ctx.Str("UCode");
  const std::string address = ctx.PeerAddress();
  auto device = KnownDevice(ctx.Db().Reader().Db(), code, ctx.Str("DeviceToken"));
  if (!device.Ok()) {
    ctx.FailStorage(device.Error());
    return;
  }
  TSignInAttempt attempt{code, address, *device};
  if (!CheckSignIn(ctx, attempt)) return;
  auto found = TUserStore(ctx.Db().Reader().Db()).Find(code);
  if (!found.Ok()) {
    ctx.FailStorage(found.Error());
    return;
  }
  const auto& user = *found;
  if (!user) {
    ctx.Fail(kErrNotFound, "no such user");
    return;
  }
  std::string token = ctx.Services().sessions.Create(code, address);
  TQorPack& r = ctx.Reply();
  r.AddString(1, "UCode", user->code);
  r.AddString(1, "Name", user->name);
  r.AddBoolean(1, "IsAdmin", user->isAdmin);
  r.AddBoolean(1, "IsCanDelete", user->canDelete);
  r.AddString(1, "Token", token);
  auto deviceToken = DeviceTokenFor(ctx, attempt);
  if (!deviceToken.Ok())
    std::cerr << "device token not kept: " << deviceToken.Error() << std::endl;
  else if (!deviceToken->empty())
    r.AddString(1, "DeviceToken", *deviceToken);
}

void Regist(TRequestContext& ctx) {
  if (!ctx.RequireOwnUser("UCode")) return;
  std::string ip = ctx.Str("UIPAddr");
  auto recorded = TUserStore(ctx.Db()).RecordLogin(ctx.UserCode(), ctx.Str("LoginTime"),
                                                   ip.empty() ? ctx.PeerAddress() : ip);
  if (!recorded.Ok()) ctx.FailStorage(recorded.Error());
}

void Logout(TRequestContext& ctx) {
  if (!ctx.RequireOwnUser("UCode")) return;
  auto removed = ctx.Services().sessions.Remove(ctx.Session()->tokenHash);
  if (!removed.Ok()) ctx.FailStorage(removed.Error());
}

void SelectOne(TRequestContext& ctx) {
  if (!ctx.RequireOwnUser("UCode")) return;
  auto found = TUserStore(ctx.Db()).Find(ctx.UserCode());
  if (!found.Ok()) {
    ctx.FailStorage(found.Error());
    return;
  }
  const auto& user = *found;
  if (!user) {
    ctx.Fail(kErrNotFound, "no such user");
    return;
  }
  auto usedMb = UsedSpaceMb(ctx.Db(), user->code);
  if (!usedMb.Ok()) {
    ctx.FailStorage(usedMb.Error());
    return;
  }
  TQorPack& r = ctx.Reply();
  r.AddString(1, "Code", user->code);
  r.AddString(1, "Name", user->name);
  r.AddInteger(1, "TotalSpace", user->spaceMb);
  r.AddInteger(1, "UsedSpace", *usedMb);
  r.AddBoolean(1, "IsAdmin", user->isAdmin);
  r.AddBoolean(1, "IsCanDelete", user->canDelete);
}

void ChangePwd(TRequestContext& ctx) {
  if (!ctx.RequireOwnUser("UCode")) return;
  const std::string newPwd = ctx.Str("UNewPwd");
  if (newPwd.empty()) {
    ctx.Fail(kErrBadRequest, "the new password is empty");
    return;
  }
  TSignInAttempt attempt{ctx.UserCode(), ctx.PeerAddress()};
  attempt.sessionHash = ctx.Session()->tokenHash;
  if (BeginSignIn(ctx.Db(), attempt) > 0) {
    LogAttempt("password change", "throttled", attempt);
    ctx.Fail(kErrTooManyAttempts, "too many failed attempts; try again later");
    return;
  }
  auto passwordOk = CheckUserPassword(ctx.Db(), ctx.UserCode(), ctx.Str("UOldPwd"));
  if (!passwordOk.Ok() || *passwordOk) GiveBack(attempt, ctx);
  if (!passwordOk.Ok()) {
    ctx.FailStorage(passwordOk.Error());
    return;
  }
  if (!*passwordOk) {
    LogAttempt("password change", "failed", attempt, ": wrong old password");
    NoteFailure(attempt, ctx);
    ctx.Fail(kErrWrongPassword, "the old password is wrong");
    return;
  }
  auto changed = SetUserPassword(ctx.Db(), ctx.UserCode(), newPwd);
  if (!changed.Ok()) ctx.FailStorage(changed.Error());
}

}  // namespace

void RegisterUserOperations(TDispatcher& d) {
  d.Register(kProfileOperation, GetProfile, /*needsSession=*/false);
  d.Register("TUser.Login", Login, /*needsSession=*/false);
  d.Register("TUser.Regist", Regist);
  d.Register("TUser.Logout", Logout);
  d.Register("TUser.SelectOne", SelectOne);
  d.Register("TUser.ChangePwd", ChangePwd);
}

}  // namespace solvane::server
