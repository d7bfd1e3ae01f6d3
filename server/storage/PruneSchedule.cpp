#include "storage/PruneSchedule.h"

#include <algorithm>

#include "storage/Prune.h"
#include "storage/Retention.h"

namespace solvane::server {

TPruneSchedule::TPruneSchedule(Database& db, IBlobStore& blobs, TPackStore& packs,
                               std::chrono::milliseconds period, std::chrono::seconds grace,
                               std::function<void(const std::string&)> log)
    : m_db(db),
      m_blobs(blobs),
      m_packs(packs),
      m_period(period),
      m_grace(grace),
      m_log(std::move(log)),
      m_thread([this] { return FirstWait(); }, period,
               [this](std::stop_token stop) { RunOnce(stop); }) {}

std::chrono::milliseconds TPruneSchedule::FirstWait() {
  const std::chrono::milliseconds soonest =
      std::min<std::chrono::milliseconds>(std::chrono::minutes(1), m_period);
  try {
    const auto last = LastPrune(m_db);
    auto lastAt = last ? LocalSecondsOf(last->startedAt) : std::nullopt;
    if (!lastAt) return soonest;
    const auto since = std::chrono::seconds(LocalSecondsNow() - *lastAt);
    return std::max(soonest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                 m_period - std::max(since, std::chrono::seconds(0))));
  } catch (const std::exception&) {
    return soonest;
  }
}

void TPruneSchedule::RunOnce(std::stop_token stop) {
  try {
    TPruneOptions options;
    options.grace = m_grace;
    options.cancelled = [&stop] { return stop.stop_requested(); };
    m_log("scheduled " + PruneSummary(Prune(m_db, m_blobs, m_packs, options)) + "\n");
  } catch (const std::exception& e) {
    m_log(std::string("scheduled prune failed: ") + e.what() + "\n");
  }
}

}  // namespace solvane::server
