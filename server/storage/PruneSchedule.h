#pragma once
// The server's own prune: every period, in a thread of its own, retention
// is applied and unused contents deleted (storage/Prune.h), and the outcome
// logged. The period counts from the last prune recorded, so a server that
// is restarted more often than its period still prunes.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include "storage/BlobStore.h"
#include "storage/Database.h"
#include "storage/PackStore.h"
#include "storage/PeriodicThread.h"

namespace solvane::server {

class TPruneSchedule {
 public:
  // log receives each run's outcome as a whole line, from the schedule's
  // thread.
  TPruneSchedule(Database& db, IBlobStore& blobs, TPackStore& packs,
                 std::chrono::milliseconds period, std::chrono::seconds grace,
                 std::function<void(const std::string&)> log);
  // The destructor stops the thread; a prune in progress ends after its
  // current page.

 private:
  // How long until the next prune is due: the period after the last one,
  // and no sooner than a minute (or the period, when shorter) after the
  // start.
  std::chrono::milliseconds FirstWait();
  void RunOnce(std::stop_token stop);

  Database& m_db;
  IBlobStore& m_blobs;
  TPackStore& m_packs;
  std::chrono::milliseconds m_period;
  std::chrono::seconds m_grace;
  std::function<void(const std::string&)> m_log;
  TPeriodicThread m_thread;  // last: started once the members above exist
};

}  // namespace solvane::server
