#pragma once
// The store check's part for packs: every pack the database knows is read
// header by header (the entries must run whole up to the committed end),
// and the index can be rebuilt from what the packs hold.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "storage/PackStore.h"

namespace solvane::server {

struct TPackScan {
  std::uint64_t packs = 0;
  std::uint64_t entries = 0;
  std::vector<std::string> problems;  // one line per damaged or missing pack
  // Every whole entry found, by content (the last one seen of a content).
  std::map<std::string, TPackLocation> found;
};

TPackScan ScanPacks(TPackStore& packs);

struct TEntryDamage {
  enum Kind { kNone, kMissing, kWrongSize, kWrongHash } kind = kNone;
  std::string detail;
};

// What is wrong with the content's entry at `at` (kNone: sound; its bytes
// hashed again when `hash`).
TEntryDamage CheckPackedEntry(TPackStore& packs, const TPackLocation& at,
                              const std::string& sha256Hex, std::uint64_t recordedSize, bool hash);

// For a content some version uses whose index row is lost or points at no
// sound entry: points the row (made when missing) at an entry the scan
// found whose bytes hash to the content. True when repaired.
bool RepairIndexRow(TPackStore& packs, const TPackScan& scan, const std::string& sha256Hex);

}  // namespace solvane::server
