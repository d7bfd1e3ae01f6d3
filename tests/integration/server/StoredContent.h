#pragma once
// Where the server under test keeps a content (a blob file, or an entry of
// a pack), read from its database, and damage done to it there.

#include <filesystem>
#include <fstream>
#include <string>

#include "storage/BlobStore.h"
#include "storage/Database.h"
#include "storage/PackFormat.h"

namespace solvane::testing {

struct TStoredAt {
  std::filesystem::path file;
  std::int64_t contentOffset = -1;  // -1: the file is the content's blob file
};

inline TStoredAt StoredAt(const std::filesystem::path& dataDir, const std::string& content) {
  const std::string sha = server::Sha256Hex(content);
  server::Database db(dataDir / "solvane.db");
  server::Statement st(db, "SELECT pack_id, pack_offset FROM blobs WHERE sha256 = ?");
  st.Bind(1, sha);
  if (st.Step() && !st.IsNull(0)) {
    char name[32];
    std::snprintf(name, sizeof name, "%08lld.pack", static_cast<long long>(st.Int(0)));
    return {dataDir / "packs" / name,
            st.Int(1) + static_cast<std::int64_t>(server::kPackHeaderSize)};
  }
  return {dataDir / "blobs" / sha.substr(0, 2) / sha};
}

// Contents the store holds (each once, whoever uses it).
inline int StoredContents(const std::filesystem::path& dataDir) {
  server::Database db(dataDir / "solvane.db");
  server::Statement st(db, "SELECT COUNT(*) FROM blobs");
  return st.Step() ? static_cast<int>(st.Int(0)) : -1;
}

// The stored copy of `content` becomes `bytes`. In a pack, bytes of the
// same length overwrite the entry's; shorter ones (a cut copy) break its
// header instead, as a torn write would.
inline void DamageStored(const std::filesystem::path& dataDir, const std::string& content,
                         const std::string& bytes) {
  namespace fs = std::filesystem;
  const TStoredAt at = StoredAt(dataDir, content);
  fs::permissions(at.file, fs::perms::owner_write, fs::perm_options::add);
  if (at.contentOffset < 0) {
    std::ofstream(at.file, std::ios::binary | std::ios::trunc) << bytes;
    return;
  }
  std::fstream f(at.file, std::ios::in | std::ios::out | std::ios::binary);
  if (bytes.size() == content.size()) {
    f.seekp(at.contentOffset);
    f << bytes;
  } else {
    f.seekp(at.contentOffset - static_cast<std::int64_t>(server::kPackHeaderSize));
    f << "CUT";
  }
}

}  // namespace solvane::testing
