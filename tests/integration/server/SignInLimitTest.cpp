// Sign-in limits against the real server: attempts are counted before the
// password is checked, a known device is never held up by guesses from
// elsewhere, and one address's typos limit only the account they were made
// for. What was checked is read from the server's log: one line per wrong
// password it checked.

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"

namespace solvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWrongPassword = 7;
constexpr int kTooManyAttempts = 8;

// The allowances the server applies (server/auth/SignInGuard.h).
struct TAllowance {
  int burst;
  int intervalSeconds;
};
constexpr TAllowance kPerAccount{5, 12};
constexpr TAllowance kPerAddressAndAccount{3, 20};
constexpr TAllowance kPerSession{5, 12};  // the old password of a password change

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// The "wrong passwords" column of the first `throttle list` row that begins
// with prefix; -1 when there is none.
int FailuresListed(const std::string& list, const std::string& prefix) {
  const auto at = list.find("\n" + prefix);
  if (at == std::string::npos) return -1;
  std::string line = list.substr(at + 1, list.find('\n', at + 1) - at - 1);
  for (int column = 0; column < 5; ++column) line.erase(0, line.find('\t') + 1);
  return std::stoi(line);
}

std::string Address(int i) { return "127.0.0." + std::to_string(i); }

class SignInLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    server.KeepLog();
    ASSERT_TRUE(server.Start());
  }

  // Wrong passwords the server checked for the account.
  int Checked(const std::string& account) {
    return CountOf(server.Log(), "sign-in failed: account '" + account + "' from ");
  }

  std::vector<int> AtOnce(const std::vector<std::string>& addresses, const std::string& account,
                          const std::string& password) {
    return SignInAtOnce(server.Port(), addresses, account, password);
  }

  TServerProcess server;
};

TEST_F(SignInLimits, ParallelGuessesAreLimitedLikeSerialOnes) {
  struct TCase {
    const char* name;
    std::vector<std::string> addresses;  // one guess per entry
    bool parallel;
    TAllowance limit;  // the allowance that must hold them
  };
  const std::vector<TCase> cases = [] {
    std::vector<TCase> c;
    c.push_back({"50 serial guesses", std::vector<std::string>(50, Address(1)), false,
                 kPerAddressAndAccount});
    c.push_back({"50 parallel guesses from one address", std::vector<std::string>(50, Address(1)),
                 true, kPerAddressAndAccount});
    std::vector<std::string> many;
    for (int i = 2; i <= 51; ++i) many.push_back(Address(i));
    c.push_back({"50 parallel guesses from 50 addresses", many, true, kPerAccount});
    return c;
  }();
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const TCase& c = cases[n];
    SCOPED_TRACE(c.name);
    const std::string account = "target" + std::to_string(n);
    server.AddUser(account, "right-pw");
    const auto began = Clock::now();
    std::vector<int> answers;
    if (c.parallel) {
      answers = AtOnce(c.addresses, account, "guess");
    } else {
      TTestClient guesser;
      ASSERT_TRUE(guesser.ConnectFrom(server.Port(), c.addresses[0]));
      for (std::size_t i = 0; i < c.addresses.size(); ++i)
        answers.push_back(guesser.SignIn(account, "guess"));
    }
    // Attempts given back over the run's length may let a few more through;
    // the bound follows the measured length, it sets none.
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began);
    const int allowed = c.limit.burst + static_cast<int>(took.count()) / c.limit.intervalSeconds;
    const int checked = Checked(account);
    EXPECT_GE(checked, c.limit.burst);
    EXPECT_LE(checked, allowed);
    int wrong = 0, refused = 0;
    for (int a : answers) {
      wrong += a == kWrongPassword;
      refused += a == kTooManyAttempts;
    }
    EXPECT_EQ(wrong, checked) << "every checked password answered 'wrong', no more";
    EXPECT_EQ(wrong + refused, 50) << "every other guess refused before its check";
  }
}

TEST_F(SignInLimits, ParallelOldPasswordGuessesOfOneSessionAreLimited) {
  server.AddUser("ann", "ann-pw");
  TTestClient signIn;
  ASSERT_TRUE(signIn.Connect(server.Port()) && signIn.Login("ann", "ann-pw"));
  std::vector<std::unique_ptr<TTestClient>> clients;
  for (int i = 0; i < 20; ++i) {
    clients.push_back(std::make_unique<TTestClient>());
    ASSERT_TRUE(clients.back()->Connect(server.Port()));
    clients.back()->SetToken(signIn.Token());
  }
  const auto began = Clock::now();
  std::latch start(20);
  std::vector<std::thread> threads;
  for (auto& c : clients)
    threads.emplace_back([&, client = c.get()] {
      TQorPack p = MakeRequest("TUser.ChangePwd", {{"UAdmin", "ann"},
                                                   {"UIPAddr", "127.0.0.1"},
                                                   {"UMAC", ""},
                                                   {"UCode", "ann"},
                                                   {"UOldPwd", "guess"},
                                                   {"UNewPwd", "mine-now"}});
      start.arrive_and_wait();
      client->Call(p);
    });
  for (auto& t : threads) t.join();
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began);
  const int checked = CountOf(server.Log(), "password change failed: account 'ann' from ");
  EXPECT_GE(checked, kPerSession.burst);
  EXPECT_LE(checked,
            kPerSession.burst + static_cast<int>(took.count()) / kPerSession.intervalSeconds);
}

TEST_F(SignInLimits, KnownDeviceSignsInAtOnceDuringAnAttack) {
  server.AddUser("ann", "ann-pw");
  TTestClient annsPc;
  ASSERT_TRUE(annsPc.ConnectFrom(server.Port(), Address(60)));
  ASSERT_EQ(annsPc.SignIn("ann", "ann-pw"), 1);
  const std::string device = annsPc.DeviceToken();
  ASSERT_EQ(device.size(), 64u) << "a first sign-in hands out a device token";

  std::vector<std::string> attackers;
  for (int i = 2; i <= 51; ++i) attackers.push_back(Address(i));
  AtOnce(attackers, "ann", "guess");
  TTestClient newMachine;
  ASSERT_TRUE(newMachine.ConnectFrom(server.Port(), Address(61)));
  EXPECT_EQ(newMachine.SignIn("ann", "ann-pw"), kTooManyAttempts)
      << "the attack holds every client without a device token";

  // Ann's own machine, on a new connection, signs in at once; its own
  // wrong passwords count for it alone.
  TTestClient again;
  ASSERT_TRUE(again.ConnectFrom(server.Port(), Address(60)));
  again.SetDeviceToken(device);
  EXPECT_EQ(again.SignIn("ann", "ann-pw"), 1);
  EXPECT_EQ(again.DeviceToken(), device) << "a known device keeps its token";
  int wrongFromDevice = 0;
  while (wrongFromDevice < 50 && again.SignIn("ann", "typo") == kWrongPassword) ++wrongFromDevice;
  EXPECT_GE(wrongFromDevice, 5);
  EXPECT_LT(wrongFromDevice, 50);
  const auto list = server.Admin({"throttle", "list"});
  const int checkedElsewhere = Checked("ann") - wrongFromDevice;
  EXPECT_EQ(FailuresListed(list.out, "ann\taccount\t"), checkedElsewhere) << list.out;
  EXPECT_EQ(FailuresListed(list.out, "ann\tdevice\t"), wrongFromDevice) << list.out;

  // The same token is no device of another user.
  server.AddUser("bob", "bob-pw");
  TTestClient bobWithAnnsToken;
  ASSERT_TRUE(bobWithAnnsToken.ConnectFrom(server.Port(), Address(62)));
  bobWithAnnsToken.SetDeviceToken(device);
  EXPECT_EQ(bobWithAnnsToken.SignIn("bob", "bob-pw"), 1);
  EXPECT_NE(bobWithAnnsToken.DeviceToken(), device) << "bob's client gets a token of its own";
}

TEST_F(SignInLimits, TyposBehindOneAddressHoldOnlyTheirOwnAccount) {
  const std::string office = Address(70);
  TTestClient desk;
  ASSERT_TRUE(desk.ConnectFrom(server.Port(), office));
  for (int u = 0; u < 10; ++u) {
    const std::string user = "clerk" + std::to_string(u);
    server.AddUser(user, user + "-pw");
    for (int typo = 0; typo < kPerAddressAndAccount.burst; ++typo)
      EXPECT_EQ(desk.SignIn(user, "typo"), kWrongPassword) << user;
  }
  EXPECT_EQ(desk.SignIn("clerk0", "clerk0-pw"), kTooManyAttempts)
      << "each clerk's own typos still hold that clerk";
  server.AddUser("colleague", "colleague-pw");
  EXPECT_EQ(desk.SignIn("colleague", "colleague-pw"), 1);
}

TEST_F(SignInLimits, AdminListsAndClearsLimits) {
  server.AddUser("ann", "ann-pw");
  server.AddUser("bob", "bob-pw");
  TTestClient from3;
  ASSERT_TRUE(from3.ConnectFrom(server.Port(), Address(3)));
  for (int i = 0; i < kPerAddressAndAccount.burst; ++i) from3.SignIn("ann", "guess");
  EXPECT_EQ(from3.SignIn("ann", "ann-pw"), kTooManyAttempts);
  EXPECT_EQ(from3.SignIn("bob", "guess"), kWrongPassword);
  const std::string log = server.Log();
  EXPECT_EQ(CountOf(log, "sign-in throttled: account 'ann' from 127.0.0.3"), 1) << log;
  EXPECT_EQ(CountOf(log, "sign-in failed: account 'ann' from 127.0.0.3: wrong password"), 3);

  auto list = server.Admin({"throttle", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("ann\taddress\t127.0.0.3\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("ann\taccount\t-\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("bob\taddress\t127.0.0.3\t"), std::string::npos) << list.out;

  auto cleared = server.Admin({"throttle", "clear", "ann"});
  ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
  EXPECT_EQ(cleared.out, "cleared 2 sign-in limits of ann\n");
  list = server.Admin({"throttle", "list"});
  EXPECT_EQ(list.out.find("ann\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("bob\t"), std::string::npos) << list.out;
  EXPECT_EQ(from3.SignIn("ann", "ann-pw"), 1) << "a cleared limit holds nobody";

  cleared = server.Admin({"throttle", "clear"});
  ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
  list = server.Admin({"throttle", "list"});
  EXPECT_EQ(list.out.find("bob\t"), std::string::npos) << list.out;
}

}  // namespace
}  // namespace solvane::testing
