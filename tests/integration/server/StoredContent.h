#pragma once
// Where the server under test keeps a content (a blob file, or an entry of
// a pack), read from its database, and damage done to it there.

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/BlobStore.h"
#include "storage/PackFormat.h"

namespace solvane::testing {

struct TStoredAt {
  std::filesystem::path file;
  std::int64_t contentOffset = -1;  // -1: the file is the content's blob file
};

// One number or text read from the server's database on a read-only
// connection of its own, which never waits for or holds up the server.
inline bool QueryStore(const std::filesystem::path& dataDir, const std::string& sql,
                       const std::string& param, std::vector<std::string>& row) {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  bool found = false;
  if (sqlite3_open_v2((dataDir / "solvane.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
          SQLITE_OK &&
      sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    if (!param.empty()) sqlite3_bind_text(st, 1, param.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      found = true;
      row.clear();
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* t = sqlite3_column_text(st, i);
        row.push_back(t ? reinterpret_cast<const char*>(t) : "");
      }
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return found;
}

inline TStoredAt StoredAt(const std::filesystem::path& dataDir, const std::string& content) {
  const std::string sha = server::Sha256Hex(content);
  std::vector<std::string> row;
  if (QueryStore(dataDir, "SELECT pack_id, pack_offset FROM blobs WHERE sha256 = ?", sha, row) &&
      !row[0].empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "%08lld.pack", std::stoll(row[0]));
    return {dataDir / "packs" / name,
            std::stoll(row[1]) + static_cast<std::int64_t>(server::kPackHeaderSize)};
  }
  return {dataDir / "blobs" / sha.substr(0, 2) / sha};
}

// Contents the store holds (each once, whoever uses it).
inline int StoredContents(const std::filesystem::path& dataDir) {
  std::vector<std::string> row;
  return QueryStore(dataDir, "SELECT COUNT(*) FROM blobs", "", row) ? std::stoi(row[0]) : -1;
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
