#pragma once
// The data directory's content store: contents below the pack threshold as
// entries of pack files, larger ones (and every blob file of a store
// written before packs) as one file each. Which one holds a content is the
// database's blobs row; reads follow it.

#include "storage/BlobStore.h"
#include "storage/PackStore.h"

namespace solvane::server {

class TPackedBlobStore : public IBlobStore {
 public:
  TPackedBlobStore(TFileBlobStore& files, TPackStore& packs) : m_files(files), m_packs(packs) {}

  BlobPlacement Place(const std::filesystem::path& file, const std::string& sha256Hex,
                      bool recorded, TBlobSync& sync) override;
  BlobPlacement PlaceBytes(std::string_view bytes, const std::string& sha256Hex, bool recorded,
                           TBlobSync& sync) override;
  BlobPlacement Replace(const std::filesystem::path& file, const std::string& sha256Hex,
                        TBlobSync& sync) override;
  BlobPlacement ReplaceBytes(std::string_view bytes, const std::string& sha256Hex,
                             TBlobSync& sync) override;
  bool Unplace(const std::string& sha256Hex, const std::filesystem::path& file) override;
  bool Sync(const TBlobSync& sync) override;
  void Record(Database& db, const TBlobSync& sync) override;
  void Settle(const TBlobSync& sync, bool committed) override;
  bool Has(const std::string& sha256Hex) const override;
  bool Read(const std::string& sha256Hex, std::uint64_t offset, std::size_t size, std::string& out,
            std::uint64_t& blobSize) const override;
  std::optional<std::uint64_t> Size(const std::string& sha256Hex) const override;
  bool Remove(const std::string& sha256Hex) override;

  TFileBlobStore& Files() const { return m_files; }
  TPackStore& Packs() const { return m_packs; }

 private:
  BlobPlacement Append(std::string_view bytes, const std::string& h, TBlobSync& sync,
                       BlobPlacement done);
  bool Recorded(const std::string& h, const TBlobSync& sync) const;

  TFileBlobStore& m_files;
  TPackStore& m_packs;
};

// The whole of a small file, or nullopt (unreadable).
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file);

}  // namespace solvane::server
