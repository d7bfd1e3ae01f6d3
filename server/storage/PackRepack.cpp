#include "storage/PackRepack.h"

#include <vector>

#include "storage/PackedBlobStore.h"

namespace solvane::server {

namespace fs = std::filesystem;

namespace {

constexpr int kRound = 256;

struct TSmallBlob {
  std::string sha256;
  TPackLocation to;
};

// The next small contents still kept as files, after `after` in hash order.
std::vector<TSmallBlob> NextRound(Database& db, const std::string& after) {
  auto lock = db.Lock();
  Statement st(db,
               "SELECT sha256 FROM blobs WHERE pack_id IS NULL AND damaged_at IS NULL "
               "AND size < ? AND sha256 > ? ORDER BY sha256 LIMIT ?");
  st.Bind(1, static_cast<std::int64_t>(TPackStore::kPackBelow)).Bind(2, after).Bind(3, kRound);
  std::vector<TSmallBlob> out;
  while (st.Step()) out.push_back({st.Text(0), {}});
  return out;
}

// Files whose content a row already puts in a pack (an earlier run was
// stopped between its commit and the deletion).
void RemoveLeftovers(TFileBlobStore& files, TPackStore& packs, TRepackResult& result) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(
           files.PathOf(std::string(64, '0')).parent_path().parent_path(), ec);
       !ec && it != fs::end(it); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!it->is_regular_file(ec) || files.PathOf(name) != it->path()) continue;
    if (packs.Locate(name) && files.Remove(name)) ++result.leftoversRemoved;
  }
}

// The rows of the round's copies, unless the content was removed or
// changed meanwhile; the contents switched.
std::vector<std::string> SwitchRows(Database& db, TPackWriter& writer,
                                    const std::vector<TSmallBlob>& copied) {
  std::vector<std::string> switched;
  Transaction tx(db);
  Statement st(db,
               "UPDATE blobs SET pack_id = ?, pack_offset = ? "
               "WHERE sha256 = ? AND pack_id IS NULL AND damaged_at IS NULL");
  for (const TSmallBlob& b : copied) {
    st.Reset();
    st.Bind(1, b.to.pack).Bind(2, static_cast<std::int64_t>(b.to.offset)).Bind(3, b.sha256);
    st.Run();
    if (db.Changes() > 0) switched.push_back(b.sha256);
  }
  writer.Record();
  tx.Commit();
  return switched;
}

}  // namespace

TRepackResult RepackBlobFiles(TFileBlobStore& files, TPackStore& packs,
                              const std::function<void(const TRepackResult&)>& progress) {
  TRepackResult result;
  RemoveLeftovers(files, packs, result);
  Database& db = packs.Db();
  TPackWriter writer(packs);
  std::string after;
  for (auto round = NextRound(db, after); !round.empty(); round = NextRound(db, after)) {
    after = round.back().sha256;
    std::vector<TSmallBlob> copied;
    std::uint64_t bytes = 0;
    for (TSmallBlob& b : round) {
      auto content = ReadSmallFile(files.PathOf(b.sha256));
      auto to = content && Sha256Hex(*content) == b.sha256 ? writer.Append(b.sha256, *content)
                                                           : std::nullopt;
      if (!to) {
        ++result.filesSkipped;
        continue;
      }
      b.to = *to;
      bytes += content->size();
      copied.push_back(b);
    }
    if (copied.empty()) continue;
    std::vector<std::string> switched;
    try {
      if (!writer.Sync()) throw DatabaseError("the pack could not be synced");
      switched = SwitchRows(db, writer, copied);
      writer.Settle(true);
    } catch (const DatabaseError&) {
      writer.Settle(false);
      throw;
    }
    for (const auto& h : switched) files.Remove(h);
    result.filesPacked += switched.size();
    result.bytesPacked += bytes;
    if (progress) progress(result);
  }
  return result;
}

}  // namespace solvane::server
