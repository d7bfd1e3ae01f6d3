#pragma once
// The server's data directory: solvane.db (metadata), packs/ (small
// contents), blobs/ (larger contents, one file each), staging/ (uploads in
// progress). Opening it creates what is missing and settles the packs a
// crash left open (storage/PackStore.h).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "storage/BlobStore.h"
#include "storage/Database.h"
#include "storage/PackedBlobStore.h"
#include "storage/StagingArea.h"

namespace solvane::server {

class TDataDirectory {
 public:
  explicit TDataDirectory(const std::filesystem::path& dir);

  const std::filesystem::path& Path() const { return m_dir; }
  Database& Db() { return *m_db; }
  TPackedBlobStore& Blobs() { return *m_store; }
  TPackStore& Packs() { return *m_packs; }
  TStagingArea& Staging() { return *m_staging; }

  // When the store has no user yet: creates the administrator "admin" with a
  // random password and returns that password (to be shown once).
  std::optional<std::string> EnsureAdministrator();

 private:
  std::filesystem::path m_dir;
  std::unique_ptr<Database> m_db;
  std::unique_ptr<TFileBlobStore> m_blobs;
  std::unique_ptr<TPackStore> m_packs;
  std::unique_ptr<TPackedBlobStore> m_store;
  std::unique_ptr<TStagingArea> m_staging;
};

}  // namespace solvane::server
