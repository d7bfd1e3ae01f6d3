#include "storage/PackVerifier.h"

#include <fcntl.h>
#include <unistd.h>

#include "storage/BlobStore.h"
#include "storage/PackFormat.h"

namespace solvane::server {

namespace {

struct TPackRow {
  std::int64_t id, size;
};

std::vector<TPackRow> KnownPacks(Database& db) {
  auto lock = db.Lock();
  Statement st(db, "SELECT id, size FROM packs WHERE state < 2 ORDER BY id");
  std::vector<TPackRow> out;
  while (st.Step()) out.push_back({st.Int(0), st.Int(1)});
  return out;
}

}  // namespace

TPackScan ScanPacks(TPackStore& packs) {
  TPackScan scan;
  for (const TPackRow& row : KnownPacks(packs.Db())) {
    ++scan.packs;
    const auto file = packs.PathOf(row.id);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (row.size > 0) scan.problems.push_back("pack " + file.string() + " is missing");
      continue;
    }
    const off_t fileSize = ::lseek(fd, 0, SEEK_END);
    // Damaged bytes between entries are the concern of the contents whose
    // index points there (checked one by one), not of the pack.
    const auto end = ScanPack(fd, false, [&](const TScannedEntry& e) {
      ++scan.entries;
      scan.found[e.header.sha256Hex] = {row.id, e.offset, e.header.length};
    });
    ::close(fd);
    if (!end)
      scan.problems.push_back("pack " + file.string() + " cannot be read");
    else if (fileSize < row.size)
      scan.problems.push_back("pack " + file.string() + " has " + std::to_string(fileSize) +
                              " bytes, " + std::to_string(row.size) + " are committed (cut short)");
  }
  return scan;
}

TEntryDamage CheckPackedEntry(TPackStore& packs, const TPackLocation& at,
                              const std::string& sha256Hex, std::uint64_t recordedSize, bool hash) {
  std::string bytes;
  std::uint64_t length = 0;
  const std::string where =
      "pack " + packs.PathOf(at.pack).filename().string() + " at " + std::to_string(at.offset);
  if (!packs.Read(at, sha256Hex, 0, hash ? recordedSize : 0, bytes, length))
    return {TEntryDamage::kMissing, where + ": the pack cannot be read"};
  if (length == 0 && recordedSize != 0)
    return {TEntryDamage::kMissing, where + ": no sound entry of this content there"};
  if (length != recordedSize)
    return {TEntryDamage::kWrongSize,
            where + ": the entry has " + std::to_string(length) + " bytes"};
  if (hash && Sha256Hex(bytes) != sha256Hex)
    return {TEntryDamage::kWrongHash,
            where + ": its contents hash to " + Sha256Hex(bytes) + " (damaged bytes)"};
  return {};
}

bool RepairIndexRow(TPackStore& packs, const TPackScan& scan, const std::string& sha256Hex) {
  auto it = scan.found.find(sha256Hex);
  if (it == scan.found.end()) return false;
  if (CheckPackedEntry(packs, it->second, sha256Hex, it->second.length, true).kind !=
      TEntryDamage::kNone)
    return false;
  Database& db = packs.Db();
  Transaction tx(db);
  Statement(db, "INSERT OR IGNORE INTO blobs(sha256, size) VALUES(?, ?)")
      .Bind(1, sha256Hex)
      .Bind(2, static_cast<std::int64_t>(it->second.length))
      .Run();
  Statement(db, "UPDATE blobs SET pack_id = ?, pack_offset = ?, size = ? WHERE sha256 = ?")
      .Bind(1, it->second.pack)
      .Bind(2, static_cast<std::int64_t>(it->second.offset))
      .Bind(3, static_cast<std::int64_t>(it->second.length))
      .Bind(4, sha256Hex)
      .Run();
  tx.Commit();
  return true;
}

}  // namespace solvane::server
