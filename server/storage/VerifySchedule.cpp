#include "storage/VerifySchedule.h"

#include <sstream>

namespace solvane::server {

TVerifySchedule::TVerifySchedule(Database& db, const TPackedBlobStore& blobs,
                                 std::chrono::milliseconds period,
                                 std::function<void(const std::string&)> log)
    : m_db(db),
      m_blobs(blobs),
      m_log(std::move(log)),
      m_thread([period] { return period; }, period,
               [this](std::stop_token stop) { RunOnce(stop); }) {}

void TVerifySchedule::RunOnce(std::stop_token stop) {
  std::ostringstream text;
  try {
    TVerifyOptions options;
    options.cancelled = [&stop] { return stop.stop_requested(); };
    const TVerifyReport report = VerifyStore(m_db, m_blobs, options);
    // Heals are listed in full too: they are reported by one check only.
    if (report.Damaged() || !report.healed.empty()) {
      std::ostringstream details;
      WriteVerifyReport(report, details);
      std::istringstream lines(details.str());
      for (std::string line; std::getline(lines, line);) text << "scheduled " << line << "\n";
    } else {
      text << "scheduled " << VerifySummary(report) << "\n";
    }
  } catch (const std::exception& e) {
    text << "scheduled verify failed: " << e.what() << "\n";
  }
  m_log(text.str());
}

}  // namespace solvane::server
