#pragma once
// Retention rules in the database (schema version 9): the server default
// and the rules of each administrator's policy, whose unset fields take the
// default's. Reading functions take the database lock themselves.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "storage/Database.h"
#include "storage/Retention.h"

namespace solvane::server {

// The fields a policy sets itself; unset ones follow the server default.
struct TRetentionFields {
  std::map<std::string, std::int64_t> values;  // by column name, e.g. "keep_daily"
};

// The column names of a rule, in display order.
const std::vector<std::string>& RetentionColumns();

TRetentionRule ServerRetention(Database& db);
// The fields a policy sets (empty when it sets none).
TRetentionFields PolicyRetentionFields(Database& db, std::int64_t policyId);
// The default with the policy's fields over it.
TRetentionRule PolicyRetention(Database& db, std::int64_t policyId);
// The rule of every user that has a policy with fields of its own; users
// not listed follow the server default.
std::map<std::string, TRetentionRule> UserRetentions(Database& db);

// Sets the given columns of the server default (policyId 0) or of a policy.
// REQUIRES a transaction of the caller.
void SetRetentionFields(Database& db, std::int64_t policyId, const TRetentionFields& fields);

}  // namespace solvane::server
