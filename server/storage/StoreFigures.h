#pragma once
// What the store holds, for `admin stats`.

#include <cstdint>

#include "storage/Database.h"

namespace solvane::server {

struct TStoreFigures {
  std::int64_t users = 0;
  std::int64_t files = 0;        // live files of every store
  std::int64_t filesInBins = 0;  // files in recycle bins
  std::int64_t versions = 0;
  std::int64_t bytesReferenced = 0;  // the sizes of all versions
  std::int64_t bytesStored = 0;      // the sizes of the distinct contents
  std::int64_t contents = 0;
  std::int64_t blobFiles = 0, blobFileBytes = 0;
  std::int64_t packs = 0, packBytes = 0, packedContents = 0;
  std::int64_t deadBytes = 0;  // in packs, from removed contents
};

TStoreFigures ReadStoreFigures(Database& db);

}  // namespace solvane::server
