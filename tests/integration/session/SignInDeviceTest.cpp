// The client's sign-in keeps the device token the server hands out, per
// server address and user, and sends it again: a client that signed in
// before gets in at once while strangers guess at the account, and a client
// without a token is told to wait with the server's refusal text.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ClientOnServer.h"
#include "ServerProcess.h"
#include "client/Unit_Login.h"
#include "client/Unit_PublicInfo.h"
#include "platform/AutoRun.h"
#include "platform/MemoryRegistry.h"
#include "platform/NetworkInfo.h"

namespace solvane::testing {
namespace {

class ClientSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    server.AddUser("ann", "ann-pw");
    server.AddUser("bob", "bob-pw");
  }

  // A client whose settings live in registry, set to sign in as user.
  std::unique_ptr<TPublicInfo> Client(TMemoryRegistry& registry, const std::string& user) {
    auto made = std::make_unique<TPublicInfo>(
        TPublicInfoDeps{registry, autoRun, network, notes, "/opt/solvane/solvane", {}});
    TSettings s = made->Settings();
    s.Host = "127.0.0.1";
    s.Port = static_cast<std::uint16_t>(server.Port());
    s.UserCode = user;
    s.UserPwd = user + "-pw";
    made->SetSettings(s);
    return made;
  }

  TServerProcess server;
  TXdgAutoRun autoRun{std::filesystem::temp_directory_path().string()};
  TFixedNetwork network;
  TQuietNotes notes;
  TMemoryRegistry annsPc;
  TMemoryRegistry newPc;
};

TEST_F(ClientSignIn, KnownClientGetsInDuringAnAttackOthersWait) {
  {
    auto first = Client(annsPc, "ann");
    ASSERT_TRUE(SignIn(*first).Ok());
    EXPECT_EQ(LoginRequest(*first).DeviceToken.size(), 64u) << "the token is kept";
    Logout(*first);
  }
  EXPECT_EQ(LoginRequest(*Client(annsPc, "bob")).DeviceToken, "")
      << "ann's token is not sent for another user";

  std::vector<std::string> strangers;
  for (int i = 2; i <= 51; ++i) strangers.push_back("127.0.0." + std::to_string(i));
  SignInAtOnce(server.Port(), strangers, "ann", "guess");

  auto stranger = Client(newPc, "ann");
  const api::TApiStatus refused = SignIn(*stranger);
  EXPECT_EQ(refused.failure, api::TApiFailure::Refused);
  EXPECT_EQ(refused.errNo, 8);
  EXPECT_EQ(refused.message.rfind("too many failed sign-ins; try again in ", 0), 0u)
      << refused.message;

  auto again = Client(annsPc, "ann");
  const api::TApiStatus status = SignIn(*again);
  EXPECT_TRUE(status.Ok()) << status.message;
  Logout(*again);
}

}  // namespace
}  // namespace solvane::testing
