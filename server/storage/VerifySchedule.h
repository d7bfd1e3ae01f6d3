#pragma once
// The server's own store check: every period, in a thread of its own, the
// whole store is verified (see StoreVerifier.h) and the outcome logged, with
// each problem in full when there is one. Never repairs anything.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include "storage/PeriodicThread.h"
#include "storage/StoreVerifier.h"

namespace solvane::server {

class TVerifySchedule {
 public:
  // The first check runs one period after the start. log receives the
  // outcome of each run as whole lines, from the schedule's thread.
  TVerifySchedule(Database& db, const TPackedBlobStore& blobs, std::chrono::milliseconds period,
                  std::function<void(const std::string&)> log);
  // The destructor stops the thread; a check in progress ends early.

 private:
  void RunOnce(std::stop_token stop);

  Database& m_db;
  const TPackedBlobStore& m_blobs;
  std::function<void(const std::string&)> m_log;
  TPeriodicThread m_thread;  // last: started once the members above exist
};

}  // namespace solvane::server
