// Which versions retention keeps: one table of rules, version dates and the
// versions kept, plus the durations an administrator types.

#include <gtest/gtest.h>

#include <algorithm>

#include "storage/Retention.h"

namespace solvane::server {
namespace {

std::int64_t At(const std::string& dateTime) {
  auto t = LocalSecondsOf(dateTime);
  EXPECT_TRUE(t) << dateTime;
  return t.value_or(0);
}

TRetentionRule Rule(std::function<void(TRetentionRule&)> set) {
  TRetentionRule r;
  set(r);
  return r;
}

struct TCase {
  const char* what;
  TRetentionRule rule;
  std::vector<const char*> stored;  // version 1, 2, ... (oldest first)
  std::set<std::int64_t> kept;
};

TEST(Retention, KeptVersionsFollowTheRules) {
  const std::int64_t now = At("2026-12-13 12:00:00");
  const std::vector<TCase> cases = {
      {"no keep rule keeps everything",
       Rule([](auto& r) { r.minVersions = 1; }),
       {"2020-01-01 00:00:00", "2021-01-01 00:00:00", "2026-12-13 11:00:00"},
       {1, 2, 3}},
      {"keep-last",
       Rule([](auto& r) { r.keepLast = 2; }),
       {"2026-12-01 08:00:00", "2026-12-02 08:00:00", "2026-12-03 08:00:00", "2026-12-04 08:00:00"},
       {3, 4}},
      {"keep-daily keeps the newest of each day",
       Rule([](auto& r) { r.keepDaily = 3; }),
       {"2026-12-01 08:00:00", "2026-12-01 18:00:00", "2026-12-02 09:00:00", "2026-12-03 23:59:59",
        "2026-12-04 00:00:00"},
       {3, 4, 5}},
      {"keep-daily counts days that have a version, not calendar days",
       Rule([](auto& r) { r.keepDaily = 2; }),
       {"2026-01-01 08:00:00", "2026-03-01 08:00:00", "2026-06-01 08:00:00"},
       {2, 3}},
      {"keep-hourly",
       Rule([](auto& r) { r.keepHourly = 2; }),
       {"2026-12-13 10:05:00", "2026-12-13 10:55:00", "2026-12-13 11:10:00", "2026-12-13 11:59:00"},
       {2, 4}},
      {"keep-weekly: weeks begin on Monday",
       Rule([](auto& r) { r.keepWeekly = 2; }),
       {"2026-11-29 12:00:00", "2026-11-30 12:00:00", "2026-12-06 23:00:00", "2026-12-07 00:30:00"},
       {3, 4}},
      {"keep-monthly and keep-yearly together",
       Rule([](auto& r) { r.keepMonthly = 1, r.keepYearly = 3; }),
       {"2024-03-01 00:00:00", "2024-12-31 23:59:00", "2025-06-01 00:00:00", "2026-01-01 00:01:00"},
       {2, 3, 4}},
      {"keep-within",
       Rule([](auto& r) { r.keepWithinSeconds = 7 * 24 * 3600; }),
       {"2026-12-01 12:00:00", "2026-12-06 11:00:00", "2026-12-06 13:00:00", "2026-12-10 12:00:00"},
       {3, 4}},
      {"the floor keeps the newest versions whatever the rules",
       Rule([](auto& r) { r.keepLast = 1, r.minVersions = 3; }),
       {"2026-12-01 08:00:00", "2026-12-02 08:00:00", "2026-12-03 08:00:00", "2026-12-04 08:00:00",
        "2026-12-05 08:00:00"},
       {3, 4, 5}},
      {"the newest version stays although no rule keeps it",
       Rule([](auto& r) { r.keepWithinSeconds = 24 * 3600; }),
       {"2026-01-01 08:00:00", "2026-02-01 08:00:00"},
       {2}},
      {"the newest is the last stored, whatever its date",
       Rule([](auto& r) { r.keepDaily = 1; }),
       {"2026-12-10 08:00:00", "2026-12-12 08:00:00", "2026-12-11 08:00:00"},
       {3}},
  };
  for (const TCase& c : cases) {
    std::vector<TDatedVersion> versions;
    for (std::size_t i = 0; i < c.stored.size(); ++i)
      versions.push_back({static_cast<std::int64_t>(i + 1), At(c.stored[i])});
    std::reverse(versions.begin(), versions.end());  // the order given does not matter
    EXPECT_EQ(KeptVersions(c.rule, versions, now), c.kept) << c.what;
  }
}

TEST(Retention, DurationsAsTheAdministratorTypesThem) {
  const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
      {"30d", 30 * 86400},
      {"12h", 12 * 3600},
      {"2w", 14 * 86400},
      {"1y", 365 * 86400},
      {"1d12h", 36 * 3600},
      {"0", 0},
      {"", std::nullopt},
      {"d", std::nullopt},
      {"30", std::nullopt},
      {"30m", std::nullopt},
      {"-1d", std::nullopt},
      {"0d", std::nullopt},
      {"99999999999d", std::nullopt}};
  for (const auto& [text, seconds] : cases)
    EXPECT_EQ(ParseRetentionDuration(text), seconds) << text;
  for (const char* text : {"30d", "12h", "2w", "1y", "0", "36h"})
    EXPECT_EQ(FormatRetentionDuration(*ParseRetentionDuration(text)), text) << text;
  EXPECT_FALSE(LocalSecondsOf("2026-02-30 00:00:00"));
}

}  // namespace
}  // namespace solvane::server
