#pragma once
// The store's counts for `admin stats`: what the users hold and what is
// stored for it.

#include <cstdint>

#include "storage/Database.h"

namespace solvane::server {

struct TStoreCounts {
  std::int64_t users = 0;
  std::int64_t files = 0;
  std::int64_t versions = 0;
  std::int64_t bytesReferenced = 0;  // every version's size, as the users' used space counts
  std::int64_t contents = 0;
  std::int64_t bytesStored = 0;  // every stored content once
};

TStoreCounts StoreCounts(Database& db);

}  // namespace solvane::server
