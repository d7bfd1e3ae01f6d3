#pragma once
// Contents found damaged and their heals (schema version 6). A damaged blob
// is marked; the upload that brings its bytes again replaces the file and
// records the heal; the store check reports each heal once. Every caller
// holds the database lock (a Transaction, or Database::Lock).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/Database.h"

namespace solvane::server {

// Marks the blob damaged with what was found (kept from the first finding
// while it stays marked). replacedCount: the blob's replaced_count when its
// bytes were read; the mark is not set when the file was replaced since
// (those bytes were the old file's). nullopt: mark whatever file is there.
void MarkBlobDamaged(Database& db, const std::string& sha256, const std::string& damage,
                     std::optional<std::int64_t> replacedCount);

// The blob's file was replaced by good bytes: the replacement is counted
// and, when it was marked damaged, the mark is cleared and the heal
// recorded, `healedBy` saying how. True when a mark was cleared.
bool RecordBlobReplaced(Database& db, const std::string& sha256, const std::string& healedBy);

// Clears the mark of a blob found sound again (its file repaired by other
// means) and records the heal. True when it was marked.
bool RecordBlobFoundSound(Database& db, const std::string& sha256, const std::string& healedBy);

struct THealedBlob {
  std::string sha256;
  std::int64_t size = 0;
  std::string damagedAt;
  std::string damage;
  std::string healedAt;
  std::string healedBy;
};

// The heals no store check has reported yet, oldest first; they count as
// reported from now on.
std::vector<THealedBlob> TakeUnreportedHeals(Database& db);

}  // namespace solvane::server
