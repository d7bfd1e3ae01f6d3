#pragma once
// A real blob store (the file store, or the data directory's store with its
// packs), with placing failing for chosen contents (a full disk), the sync
// failing on request and something done just before the next sync;
// everything else goes to the real store.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "storage/BlobStore.h"

namespace solvane::server {

class TFlakyBlobs : public IBlobStore {
 public:
  explicit TFlakyBlobs(IBlobStore& real) : m_real(real) {}
  bool failAll = false;               // every placement fails
  std::set<std::string> failPlacing;  // hashes whose placement fails
  bool failSync = false;
  std::function<void()> beforeSync;  // run once, at the next sync

  BlobPlacement Place(const std::filesystem::path& f, const std::string& h, bool recorded,
                      TBlobSync& sync) override {
    return Fails(h) ? BlobPlacement::kFailed : m_real.Place(f, h, recorded, sync);
  }
  BlobPlacement PlaceBytes(std::string_view b, const std::string& h, bool recorded,
                           TBlobSync& sync) override {
    return Fails(h) ? BlobPlacement::kFailed : m_real.PlaceBytes(b, h, recorded, sync);
  }
  bool Unplace(const std::string& h, const std::filesystem::path& f) override {
    return m_real.Unplace(h, f);
  }
  bool Sync(const TBlobSync& sync) override {
    if (auto once = std::exchange(beforeSync, nullptr)) once();
    return !failSync && m_real.Sync(sync);
  }
  void Record(Database& db, const TBlobSync& sync) override { m_real.Record(db, sync); }
  void Settle(const TBlobSync& sync, bool committed) override { m_real.Settle(sync, committed); }
  bool Has(const std::string& h) const override { return m_real.Has(h); }
  BlobPlacement Replace(const std::filesystem::path& f, const std::string& h,
                        TBlobSync& sync) override {
    return m_real.Replace(f, h, sync);
  }
  BlobPlacement ReplaceBytes(std::string_view b, const std::string& h, TBlobSync& sync) override {
    return m_real.ReplaceBytes(b, h, sync);
  }
  bool Read(const std::string& h, std::uint64_t o, std::size_t s, std::string& out,
            std::uint64_t& blobSize) const override {
    return m_real.Read(h, o, s, out, blobSize);
  }
  std::optional<std::uint64_t> Size(const std::string& h) const override { return m_real.Size(h); }
  bool Remove(const std::string& h) override { return m_real.Remove(h); }

 private:
  bool Fails(const std::string& h) const { return failAll || failPlacing.count(h) > 0; }
  IBlobStore& m_real;
};

}  // namespace solvane::server
