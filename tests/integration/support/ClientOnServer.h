#pragma once
// Parts the tests of the client core on a real server share: a workstation
// with a fixed address, notes kept quiet, and a bounded wait for a state
// another thread reaches.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/INoteSink.h"
#include "platform/NetworkInfo.h"

namespace solvane::testing {

class TFixedNetwork : public INetworkInfo {
 public:
  std::string LocalIPAddress() override { return "127.0.0.1"; }
  std::string LocalMacAddress() override { return "00-0C-29-3A-5B-7C"; }
};

class TQuietNotes : public INoteSink {
 public:
  void ShowNote(const std::string&, TNoteKind) override {}
};

// True once condition holds; false when limit passed first.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace solvane::testing
