#include "storage/RetentionStore.h"

#include <algorithm>

namespace solvane::server {

namespace {

constexpr std::int64_t kServerDefault = 0;

std::int64_t* FieldOf(TRetentionRule& r, const std::string& column) {
  static const std::map<std::string, std::int64_t TRetentionRule::*> members = {
      {"keep_last", &TRetentionRule::keepLast},
      {"keep_hourly", &TRetentionRule::keepHourly},
      {"keep_daily", &TRetentionRule::keepDaily},
      {"keep_weekly", &TRetentionRule::keepWeekly},
      {"keep_monthly", &TRetentionRule::keepMonthly},
      {"keep_yearly", &TRetentionRule::keepYearly},
      {"keep_within", &TRetentionRule::keepWithinSeconds},
      {"min_versions", &TRetentionRule::minVersions},
      {"bin_days", &TRetentionRule::binDays}};
  return &(r.*members.at(column));
}

void Apply(TRetentionRule& rule, const TRetentionFields& fields) {
  for (const auto& [column, value] : fields.values) *FieldOf(rule, column) = value;
}

std::string SelectColumns() {
  std::string sql;
  for (const auto& c : RetentionColumns()) sql += (sql.empty() ? "" : ", ") + c;
  return sql;
}

}  // namespace

const std::vector<std::string>& RetentionColumns() {
  static const std::vector<std::string> columns = {"keep_last",   "keep_hourly",  "keep_daily",
                                                   "keep_weekly", "keep_monthly", "keep_yearly",
                                                   "keep_within", "min_versions", "bin_days"};
  return columns;
}

TRetentionFields PolicyRetentionFields(Database& db, std::int64_t policyId) {
  auto lock = db.Lock();
  Statement st(db, "SELECT " + SelectColumns() + " FROM retention WHERE policy = ?");
  st.Bind(1, policyId);
  TRetentionFields fields;
  if (!st.Step()) return fields;
  const auto& columns = RetentionColumns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (!st.IsNull(static_cast<int>(i))) fields.values[columns[i]] = st.Int(static_cast<int>(i));
  return fields;
}

TRetentionRule ServerRetention(Database& db) {
  TRetentionRule rule;
  Apply(rule, PolicyRetentionFields(db, kServerDefault));
  return rule;
}

TRetentionRule PolicyRetention(Database& db, std::int64_t policyId) {
  TRetentionRule rule = ServerRetention(db);
  Apply(rule, PolicyRetentionFields(db, policyId));
  return rule;
}

std::map<std::string, TRetentionRule> UserRetentions(Database& db) {
  std::map<std::int64_t, TRetentionRule> byPolicy;
  std::map<std::string, TRetentionRule> byUser;
  std::vector<std::pair<std::string, std::int64_t>> users;
  {
    auto lock = db.Lock();
    Statement st(db,
                 "SELECT pu.user_code, pu.policy FROM policy_users pu "
                 "JOIN retention r ON r.policy = pu.policy");
    while (st.Step()) users.emplace_back(st.Text(0), st.Int(1));
  }
  for (const auto& [user, policy] : users) {
    if (!byPolicy.count(policy)) byPolicy[policy] = PolicyRetention(db, policy);
    byUser[user] = byPolicy[policy];
  }
  return byUser;
}

void SetRetentionFields(Database& db, std::int64_t policyId, const TRetentionFields& fields) {
  Statement(db, "INSERT OR IGNORE INTO retention(policy) VALUES(?)").Bind(1, policyId).Run();
  for (const auto& [column, value] : fields.values) {
    const auto& known = RetentionColumns();
    // The column's name goes into the statement's text.
    if (std::find(known.begin(), known.end(), column) == known.end())
      throw DatabaseError("no retention field " + column);
    Statement(db, "UPDATE retention SET " + column + " = ? WHERE policy = ?")
        .Bind(1, value)
        .Bind(2, policyId)
        .Run();
  }
}

}  // namespace solvane::server
