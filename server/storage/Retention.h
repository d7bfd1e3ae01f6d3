#pragma once
// Which versions of one file retention keeps: a pure function of the rule,
// the versions' dates and the present moment, so that the prune, its dry
// run and the tests all ask the same question.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace solvane::server {

// Counts of 0 set no rule. keepWithinSeconds: every version stored within
// that span before now. minVersions: the newest that many are always kept.
// binDays: deletions older than that leave the recycle bin (0: never).
struct TRetentionRule {
  std::int64_t keepLast = 0;
  std::int64_t keepHourly = 0;
  std::int64_t keepDaily = 0;
  std::int64_t keepWeekly = 0;
  std::int64_t keepMonthly = 0;
  std::int64_t keepYearly = 0;
  std::int64_t keepWithinSeconds = 0;
  std::int64_t minVersions = 0;
  std::int64_t binDays = 0;

  // No keep rule is set: every version is kept.
  bool KeepsEverything() const;
  bool operator==(const TRetentionRule&) const = default;
};

// A version by its id (a later version has a larger id) and the moment it
// was stored, as local calendar time counted in seconds from 1970-01-01
// 00:00 (the server's local time read as if it were UTC, so that days and
// months begin at local midnight).
struct TDatedVersion {
  std::int64_t id = 0;
  std::int64_t storedAt = 0;
};

// The ids of the versions the rule keeps, versions in any order. The
// newest version is always kept. A calendar rule keeps the newest version
// of each of the last N hours/days/ISO weeks/months/years in which the file
// has a version, so a file that changes seldom keeps its older states too.
std::set<std::int64_t> KeptVersions(const TRetentionRule& rule, std::vector<TDatedVersion> versions,
                                    std::int64_t now);

// "30d", "12h", "2w", "1y", "1d12h"; "0" is no span. Seconds, or nullopt
// when the text is none of these.
std::optional<std::int64_t> ParseRetentionDuration(const std::string& text);
// The inverse, in the largest whole unit: 2592000 -> "30d".
std::string FormatRetentionDuration(std::int64_t seconds);

// "2026-12-13 08:09:25" (a stored_at) as TDatedVersion::storedAt; nullopt
// when it is not such a text.
std::optional<std::int64_t> LocalSecondsOf(const std::string& dateTime);
// The current local time in the same count, and as such a text.
std::int64_t LocalSecondsNow();
std::string LocalTimeText();

}  // namespace solvane::server
