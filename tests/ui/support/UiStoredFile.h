#pragma once
// Puts files and objects into users' stores on the test server.

#include <string>

namespace solvane::testing {

class TServerProcess;

// Signs in as user and backs up one file of content under /ui-tests/name.
// True when the server took it.
bool StoreFile(const TServerProcess& server, const std::string& user, const std::string& password,
               const std::string& name, const std::string& content);

// One object of task kind kind put into user's store (signed in with
// "secret1" for the test user, else "pw") the way the transfer engine
// sends it. True when the server took it.
bool StoreObject(const TServerProcess& server, const std::string& user, const std::string& kind,
                 const std::string& folder, const std::string& name, const std::string& content,
                 const std::string& objectData = "-1", const std::string& cargo = "");

// True when the server accepts user with password.
bool CanSignIn(const TServerProcess& server, const std::string& user, const std::string& password);

}  // namespace solvane::testing
