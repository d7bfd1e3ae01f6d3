#pragma once
// Rewrites packs that are mostly dead or small: their live entries are
// copied into a pack of the compaction's own, the index rows switched over
// in one short transaction, and the old pack deleted. One pack at a time, so
// a run never needs more free space than one pack; uploads, checks and
// downloads go on meanwhile (a reader that finds a pack gone looks its
// content up again). kill -9 at any step loses nothing: until the rows are
// switched the old entries are the ones in use, afterwards the copies are
// durable; a pack marked for deletion is deleted at the next open.

#include <cstdint>

#include "storage/PackStore.h"

namespace solvane::server {

struct TCompactLimits {
  double deadShare = 0.20;                     // rewrite a sealed pack with this share dead
  std::uint64_t smallPack = 4 * 1024 * 1024;   // or one smaller than this
  std::uint64_t maxBytes = 256 * 1024 * 1024;  // live bytes copied per call, at most
};

struct TCompactResult {
  std::uint64_t packsRewritten = 0;
  std::uint64_t bytesCopied = 0;
  std::uint64_t bytesFreed = 0;  // pack bytes deleted less bytes copied
};

// Throws DatabaseError when the database cannot be read.
TCompactResult CompactPacks(Database& db, TPackStore& packs, const TCompactLimits& limits = {});

}  // namespace solvane::server
