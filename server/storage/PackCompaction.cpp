#include "storage/PackCompaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <vector>

#include "storage/BlobStore.h"
#include "storage/PackFormat.h"

namespace solvane::server {

namespace {

struct TCandidate {
  std::int64_t id = 0, size = 0;
};

// Sealed packs worth rewriting, most dead bytes first. Small packs only
// when there are two or more of them: one small pack rewritten alone would
// just become another.
std::vector<TCandidate> Candidates(Database& db, const TCompactLimits& limits) {
  auto lock = db.Lock();
  Statement st(db,
               "SELECT id, size, (size - live) * 1000 >= ?1 * size FROM packs WHERE state = 1 "
               "AND ((size - live) * 1000 >= ?1 * size OR size < ?2) "
               "ORDER BY size - live DESC, id");
  st.Bind(1, static_cast<std::int64_t>(limits.deadShare * 1000));
  st.Bind(2, static_cast<std::int64_t>(limits.smallPack));
  std::vector<TCandidate> dead, small;
  while (st.Step()) (st.Int(2) ? dead : small).push_back({st.Int(0), st.Int(1)});
  if (small.size() >= 2) dead.insert(dead.end(), small.begin(), small.end());
  return dead;
}

struct TEntry {
  std::string sha256;
  TPackLocation from, to;
};

std::vector<TEntry> LiveEntries(Database& db, std::int64_t pack) {
  auto lock = db.Lock();
  Statement st(db, "SELECT sha256, pack_offset, size FROM blobs WHERE pack_id = ?");
  st.Bind(1, pack);
  std::vector<TEntry> out;
  while (st.Step())
    out.push_back(
        {st.Text(0),
         {pack, static_cast<std::uint64_t>(st.Int(1)), static_cast<std::uint64_t>(st.Int(2))},
         {}});
  return out;
}

// Switches the rows of the copied entries (unless they were removed or
// moved meanwhile) and marks the old pack for deletion when nothing uses it
// any more. True when it is to be deleted.
bool SwitchRows(Database& db, TPackWriter& writer, std::int64_t pack,
                const std::vector<TEntry>& copied) {
  Transaction tx(db);
  Statement move(db,
                 "UPDATE blobs SET pack_id = ?, pack_offset = ? "
                 "WHERE sha256 = ? AND pack_id = ? AND pack_offset = ?");
  for (const TEntry& e : copied) {
    move.Reset();
    move.Bind(1, e.to.pack)
        .Bind(2, static_cast<std::int64_t>(e.to.offset))
        .Bind(3, e.sha256)
        .Bind(4, pack)
        .Bind(5, static_cast<std::int64_t>(e.from.offset));
    move.Run();
  }
  writer.Record();
  Statement used(db, "SELECT 1 FROM blobs WHERE pack_id = ? LIMIT 1");
  used.Bind(1, pack);
  const bool unused = !used.Step();
  if (unused) Statement(db, "UPDATE packs SET state = 2 WHERE id = ?").Bind(1, pack).Run();
  tx.Commit();
  return unused;
}

void DeletePack(TPackStore& packs, std::int64_t pack) {
  std::error_code ec;
  std::filesystem::remove(packs.PathOf(pack), ec);
  if (ec) return;  // stays marked; the next open of the store deletes it
  packs.Forget(pack);
  Database& db = packs.Db();
  Transaction tx(db);
  Statement(db, "DELETE FROM packs WHERE id = ? AND state = 2").Bind(1, pack).Run();
  tx.Commit();
}

// Copies the live entries of one pack whose bytes still hash to their name
// (a damaged one stays where it is, and with it the pack).
std::vector<TEntry> CopyLive(TPackStore& packs, TPackWriter& writer, std::vector<TEntry> entries,
                             std::uint64_t& copied) {
  std::vector<TEntry> out;
  std::string bytes;
  for (TEntry& e : entries) {
    std::uint64_t length = 0;
    if (!packs.Read(e.from, e.sha256, 0, e.from.length, bytes, length) || length != e.from.length ||
        Sha256Hex(bytes) != e.sha256)
      continue;
    auto to = writer.Append(e.sha256, bytes);
    if (!to) break;
    e.to = *to;
    copied += kPackHeaderSize + bytes.size();
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

TCompactResult CompactPacks(Database& db, TPackStore& packs, const TCompactLimits& limits) {
  TCompactResult result;
  TPackWriter writer(packs);
  for (const TCandidate& c : Candidates(db, limits)) {
    if (result.bytesCopied >= limits.maxBytes) break;
    std::uint64_t copied = 0;
    const std::vector<TEntry> moved = CopyLive(packs, writer, LiveEntries(db, c.id), copied);
    bool unused = false;
    try {
      if (!writer.Sync()) throw DatabaseError("the compacted pack could not be synced");
      unused = SwitchRows(db, writer, c.id, moved);
      writer.Settle(true);
    } catch (const std::exception& e) {
      writer.Settle(false);
      std::cerr << "pack " << c.id << " not compacted: " << e.what() << std::endl;
      continue;
    }
    result.bytesCopied += copied;
    if (!unused) continue;
    DeletePack(packs, c.id);
    ++result.packsRewritten;
    result.bytesFreed += static_cast<std::uint64_t>(c.size) > copied ? c.size - copied : 0;
  }
  return result;
}

}  // namespace solvane::server
