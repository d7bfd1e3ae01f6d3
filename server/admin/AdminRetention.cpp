// `admin retention show|set` and `admin prune`: how long versions are kept,
// and the prune that applies it.

#include <limits>

#include "admin/AdminCli.h"
#include "storage/DataDirectory.h"
#include "storage/PolicyStore.h"
#include "storage/Prune.h"
#include "storage/RetentionStore.h"

namespace solvane::server {

namespace {

constexpr long long kMaxCount = 1'000'000;
constexpr long long kMaxGraceMinutes = 100'000'000;

int Fail(TAdminContext& ctx, const std::string& message, int code = 1) {
  ctx.err << "error: " << message << "\n";
  return code;
}

// Each option of `retention set` with its column.
const std::vector<std::pair<std::string, std::string>>& RetentionOptions() {
  static const std::vector<std::pair<std::string, std::string>> options = {
      {"keep-last", "keep_last"},       {"keep-hourly", "keep_hourly"},
      {"keep-daily", "keep_daily"},     {"keep-weekly", "keep_weekly"},
      {"keep-monthly", "keep_monthly"}, {"keep-yearly", "keep_yearly"},
      {"keep-within", "keep_within"},   {"min-versions", "min_versions"},
      {"bin-days", "bin_days"}};
  return options;
}

// The policy named by --policy (0: the server default); nullopt with the
// error told when there is no such policy.
std::optional<std::int64_t> PolicyOf(TAdminContext& ctx, const TAdminArgs& a) {
  if (!a.Has("policy")) return 0;
  auto policy = FindPolicy(ctx.db, a.Get("policy"));
  if (!policy.Ok()) {
    Fail(ctx, policy.Error());
    return std::nullopt;
  }
  if (!*policy) {
    Fail(ctx, "no policy named '" + a.Get("policy") + "'");
    return std::nullopt;
  }
  return (*policy)->id;
}

std::string ValueText(const std::string& column, std::int64_t value) {
  return column == "keep_within" ? FormatRetentionDuration(value) : std::to_string(value);
}

int Show(TAdminContext& ctx, const TAdminArgs& a) {
  auto policy = PolicyOf(ctx, a);
  if (!policy) return 1;
  const TRetentionFields defaults = PolicyRetentionFields(ctx.db, 0);
  const TRetentionFields own = PolicyRetentionFields(ctx.db, *policy);
  ctx.out << "retention of " << (*policy ? "policy " + a.Get("policy") : "the server default")
          << ":\n";
  for (const auto& [option, column] : RetentionOptions()) {
    const bool set = own.values.count(column) > 0;
    const std::int64_t value = set ? own.values.at(column) : defaults.values.at(column);
    ctx.out << "  " << option << " " << ValueText(column, value) << (set ? "" : " (server default)")
            << "\n";
  }
  const TRetentionRule rule = *policy ? PolicyRetention(ctx.db, *policy) : ServerRetention(ctx.db);
  if (rule.KeepsEverything()) ctx.out << "no keep rule: every version is kept\n";
  return 0;
}

std::optional<std::int64_t> ReadValue(TAdminContext& ctx, const std::string& option,
                                      const std::string& column, const std::string& text) {
  if (column == "keep_within") {
    auto seconds = ParseRetentionDuration(text);
    if (!seconds) Fail(ctx, "--keep-within takes a span such as 30d, 12h, 2w, 1y or 0");
    return seconds;
  }
  auto n = ParseWholeNumber(text);
  if (n && *n <= kMaxCount) return *n;
  Fail(ctx, "--" + option + " takes a whole number from 0 to 1000000");
  return std::nullopt;
}

// The options given, as column values; nullopt with the error told.
std::optional<TRetentionFields> ReadFields(TAdminContext& ctx, const TAdminArgs& a) {
  TRetentionFields fields;
  for (const auto& [option, column] : RetentionOptions()) {
    if (!a.Has(option)) continue;
    auto value = ReadValue(ctx, option, column, a.Get(option));
    if (!value) return std::nullopt;
    fields.values[column] = *value;
  }
  if (!fields.values.empty()) return fields;
  Fail(ctx, "give at least one --keep-..., --min-versions or --bin-days");
  return std::nullopt;
}

int Set(TAdminContext& ctx, const TAdminArgs& a) {
  auto fields = ReadFields(ctx, a);
  if (!fields) return 2;
  Transaction tx(ctx.db);
  auto policy = PolicyOf(ctx, a);
  if (!policy) return 1;
  SetRetentionFields(ctx.db, *policy, *fields);
  tx.Commit();
  return Show(ctx, a);
}

int RunPrune(TAdminContext& ctx, const TAdminArgs& a) {
  TPruneOptions options;
  options.dryRun = a.Has("dry-run");
  if (a.Has("grace")) {
    auto minutes = ParseWholeNumber(a.Get("grace"));
    if (!minutes || *minutes > kMaxGraceMinutes)
      return Fail(ctx, "--grace takes a whole number of minutes", 2);
    options.grace = std::chrono::minutes(*minutes);
  }
  options.progress = [&ctx](const std::string& line) { ctx.err << line << std::endl; };
  const TPruneReport report = Prune(ctx.db, ctx.dir->Blobs(), ctx.dir->Packs(), options);
  WritePruneReport(report, options.dryRun, ctx.out);
  return 0;
}

}  // namespace

void RegisterAdminRetentionCommands(TAdminRegistry& r) {
  std::set<std::string> setOptions{"policy"};
  std::string setUsage = "retention set [--policy NAME]";
  for (const auto& [option, column] : RetentionOptions()) {
    setOptions.insert(option);
    setUsage += " [--" + option + (column == "keep_within" ? " DURATION]" : " N]");
  }
  r.Add({"retention",
         "show",
         "retention show [--policy NAME]",
         "the retention rules of the server default or of a policy (its unset rules follow the "
         "default)",
         0,
         0,
         {"policy"},
         Show});
  r.Add({"retention", "set", setUsage,
         "set retention rules of the server default or of a policy: keep the last N versions "
         "of each file, one per hour/day/week/month/year for the last N such periods, every "
         "version within DURATION (30d, 12h); the newest --min-versions are never removed; "
         "recycle-bin deletions expire after --bin-days (0: no rule)",
         0, 0, setOptions, Set});
  r.Add({"prune",
         "",
         "prune [--dry-run] [--grace MINUTES]",
         "apply retention now and delete the contents no version uses for longer than the "
         "grace period (default 60 minutes; 0 when no upload is running); --dry-run prints per "
         "user what would go and removes nothing",
         0,
         0,
         {"dry-run", "grace"},
         RunPrune});
}

}  // namespace solvane::server
