#include "storage/Retention.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace solvane::server {

namespace {

using namespace std::chrono;

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

year_month_day CivilDate(std::int64_t localSeconds) {
  return year_month_day{sys_days{days{localSeconds / kDay}}};
}

// The period a moment falls in, for each calendar rule.
std::int64_t HourOf(std::int64_t t) { return t / kHour; }
std::int64_t DayOf(std::int64_t t) { return t / kDay; }
// Weeks begin on Monday; 1970-01-01 was a Thursday.
std::int64_t WeekOf(std::int64_t t) { return (t / kDay + 3) / 7; }
std::int64_t MonthOf(std::int64_t t) {
  const auto d = CivilDate(t);
  return static_cast<int>(d.year()) * 12 + static_cast<unsigned>(d.month());
}
std::int64_t YearOf(std::int64_t t) { return static_cast<int>(CivilDate(t).year()); }

// Walking from the newest version, the first version of each new period
// is kept until `count` periods are.
void KeepOnePerPeriod(const std::vector<TDatedVersion>& newestFirst, std::int64_t count,
                      const std::function<std::int64_t(std::int64_t)>& periodOf,
                      std::set<std::int64_t>& kept) {
  std::optional<std::int64_t> last;
  for (const auto& v : newestFirst) {
    if (count <= 0) return;
    const std::int64_t period = periodOf(v.storedAt);
    if (last && *last == period) continue;
    last = period;
    kept.insert(v.id);
    --count;
  }
}

void KeepNewest(const std::vector<TDatedVersion>& newestFirst, std::int64_t count,
                std::set<std::int64_t>& kept) {
  for (std::size_t i = 0; i < newestFirst.size() && static_cast<std::int64_t>(i) < count; ++i)
    kept.insert(newestFirst[i].id);
}

}  // namespace

bool TRetentionRule::KeepsEverything() const {
  return keepLast == 0 && keepHourly == 0 && keepDaily == 0 && keepWeekly == 0 &&
         keepMonthly == 0 && keepYearly == 0 && keepWithinSeconds == 0;
}

std::set<std::int64_t> KeptVersions(const TRetentionRule& rule, std::vector<TDatedVersion> versions,
                                    std::int64_t now) {
  std::sort(versions.begin(), versions.end(),
            [](const TDatedVersion& a, const TDatedVersion& b) { return a.id > b.id; });
  std::set<std::int64_t> kept;
  if (rule.KeepsEverything()) {
    for (const auto& v : versions) kept.insert(v.id);
    return kept;
  }
  KeepNewest(versions, std::max<std::int64_t>({1, rule.keepLast, rule.minVersions}), kept);
  KeepOnePerPeriod(versions, rule.keepHourly, HourOf, kept);
  KeepOnePerPeriod(versions, rule.keepDaily, DayOf, kept);
  KeepOnePerPeriod(versions, rule.keepWeekly, WeekOf, kept);
  KeepOnePerPeriod(versions, rule.keepMonthly, MonthOf, kept);
  KeepOnePerPeriod(versions, rule.keepYearly, YearOf, kept);
  if (rule.keepWithinSeconds > 0)
    for (const auto& v : versions)
      if (v.storedAt >= now - rule.keepWithinSeconds) kept.insert(v.id);
  return kept;
}

std::optional<std::int64_t> ParseRetentionDuration(const std::string& text) {
  if (text == "0") return 0;
  std::int64_t total = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t digits = i;
    std::int64_t n = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
      if (n > 1'000'000) return std::nullopt;
      n = n * 10 + (text[digits++] - '0');
    }
    if (digits == i || digits == text.size()) return std::nullopt;
    switch (text[digits]) {
      case 'h':
        total += n * kHour;
        break;
      case 'd':
        total += n * kDay;
        break;
      case 'w':
        total += n * 7 * kDay;
        break;
      case 'y':
        total += n * 365 * kDay;
        break;
      default:
        return std::nullopt;
    }
    i = digits + 1;
  }
  if (text.empty() || total == 0) return std::nullopt;
  return total;
}

std::string FormatRetentionDuration(std::int64_t seconds) {
  if (seconds <= 0) return "0";
  for (auto [unit, size] : {std::pair{'y', 365 * kDay}, {'w', 7 * kDay}, {'d', kDay}})
    if (seconds % size == 0) return std::to_string(seconds / size) + unit;
  return std::to_string(seconds / kHour) + "h";
}

std::optional<std::int64_t> LocalSecondsOf(const std::string& dateTime) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(dateTime.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6)
    return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return sys_days{date}.time_since_epoch().count() * kDay + h * kHour + mi * 60 + s;
}

std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
  return text;
}

std::int64_t LocalSecondsNow() { return *LocalSecondsOf(LocalTimeText()); }

}  // namespace solvane::server
