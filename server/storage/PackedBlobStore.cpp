#include "storage/PackedBlobStore.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "storage/PackFormat.h"

namespace solvane::server {

namespace fs = std::filesystem;

std::optional<std::string> ReadSmallFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) return std::nullopt;
  return bytes.str();
}

namespace {
bool Small(std::uint64_t size) { return size < TPackStore::kPackBelow; }
}  // namespace

bool TPackedBlobStore::Recorded(const std::string& h, const TBlobSync& sync) const {
  return sync.packed.count(h) || m_packs.Locate(h).has_value();
}

// A database that cannot record a new pack (a full disk) fails the
// placement like a failed write.
BlobPlacement TPackedBlobStore::Append(std::string_view bytes, const std::string& h,
                                       TBlobSync& sync, BlobPlacement done) {
  std::optional<TPackLocation> at;
  try {
    at = m_packs.UploadWriter().Append(h, bytes);
  } catch (const DatabaseError& e) {
    std::cerr << "no pack for " << h << ": " << e.what() << std::endl;
  }
  if (!at) return BlobPlacement::kFailed;
  sync.packed[h] = *at;
  if (m_files.Has(h)) sync.filesPacked.insert(h);
  return done;
}

BlobPlacement TPackedBlobStore::Place(const fs::path& file, const std::string& h, bool recorded,
                                      TBlobSync& sync) {
  if (recorded)
    return Recorded(h, sync) ? BlobPlacement::kPresent : m_files.Place(file, h, true, sync);
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || !Small(size)) return m_files.Place(file, h, recorded, sync);
  auto bytes = ReadSmallFile(file);
  if (!bytes) return BlobPlacement::kFailed;
  return Append(*bytes, h, sync, BlobPlacement::kCopied);
}

BlobPlacement TPackedBlobStore::PlaceBytes(std::string_view bytes, const std::string& h,
                                           bool recorded, TBlobSync& sync) {
  if (recorded)
    return Recorded(h, sync) ? BlobPlacement::kPresent : m_files.PlaceBytes(bytes, h, true, sync);
  if (!Small(bytes.size())) return m_files.PlaceBytes(bytes, h, recorded, sync);
  return Append(bytes, h, sync, BlobPlacement::kMoved);
}

// A damaged packed content gets a fresh entry (the old one becomes dead when
// the row moves to it); a damaged blob file is replaced as a file.
BlobPlacement TPackedBlobStore::Replace(const fs::path& file, const std::string& h,
                                        TBlobSync& sync) {
  if (!m_packs.Locate(h)) return m_files.Replace(file, h, sync);
  auto bytes = ReadSmallFile(file);
  if (!bytes) return BlobPlacement::kFailed;
  return Append(*bytes, h, sync, BlobPlacement::kCopied);
}

BlobPlacement TPackedBlobStore::ReplaceBytes(std::string_view bytes, const std::string& h,
                                             TBlobSync& sync) {
  if (!m_packs.Locate(h)) return m_files.ReplaceBytes(bytes, h, sync);
  return Append(bytes, h, sync, BlobPlacement::kMoved);
}

bool TPackedBlobStore::Unplace(const std::string& h, const fs::path& file) {
  return m_files.Unplace(h, file);
}

bool TPackedBlobStore::Sync(const TBlobSync& sync) {
  bool ok = sync.packed.empty() || m_packs.UploadWriter().Sync();
  return m_files.Sync(sync) && ok;
}

void TPackedBlobStore::Record(Database& db, const TBlobSync& sync) {
  if (sync.packed.empty()) return;
  Statement st(db, "UPDATE blobs SET pack_id = ?, pack_offset = ? WHERE sha256 = ?");
  for (const auto& [h, at] : sync.packed) {
    st.Reset();
    st.Bind(1, at.pack).Bind(2, static_cast<std::int64_t>(at.offset)).Bind(3, h);
    st.Run();
  }
  m_packs.UploadWriter().Record();
}

void TPackedBlobStore::Settle(const TBlobSync& sync, bool committed) {
  if (!sync.packed.empty()) m_packs.UploadWriter().Settle(committed);
  // Record moved their rows to the pack in the committed transaction.
  if (committed)
    for (const auto& h : sync.filesPacked) m_files.Remove(h);
}

bool TPackedBlobStore::Has(const std::string& h) const {
  return m_packs.Locate(h) || m_files.Has(h);
}

// A content may move while it is read (a repack takes a blob file into a
// pack, a compaction moves an entry to another pack, and the old place is
// then deleted): a read that fails where the content was looks once more.
bool TPackedBlobStore::Read(const std::string& h, std::uint64_t offset, std::size_t size,
                            std::string& out, std::uint64_t& blobSize) const {
  for (int attempt = 0;; ++attempt) {
    const auto at = m_packs.Locate(h);
    const bool ok = at ? m_packs.Read(*at, h, offset, size, out, blobSize)
                       : m_files.Read(h, offset, size, out, blobSize);
    if ((ok && (!at || blobSize == at->length)) || attempt == 1) return ok;
    const auto now = m_packs.Locate(h);
    const bool moved = at.has_value() != now.has_value() ||
                       (at && (at->pack != now->pack || at->offset != now->offset));
    if (!moved) return ok;
  }
}

std::optional<std::uint64_t> TPackedBlobStore::Size(const std::string& h) const {
  if (auto at = m_packs.Locate(h)) return at->length;
  return m_files.Size(h);
}

bool TPackedBlobStore::Remove(const std::string& h) { return m_files.Remove(h); }

}  // namespace solvane::server
