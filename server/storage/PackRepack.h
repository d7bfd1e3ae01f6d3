#pragma once
// Moves the small blob files of a store written before packs into packs,
// while the server may be running. Each round copies a few hundred files
// into a pack of the repack's own, makes the pack durable, switches their
// index rows in one transaction and only then deletes the files; kill -9 at
// any point leaves every content readable where its row says, and the next
// run goes on where this one stopped (first deleting the files whose
// contents an earlier run packed but did not get to delete).

#include <cstdint>
#include <functional>

#include "storage/BlobStore.h"
#include "storage/PackStore.h"

namespace solvane::server {

struct TRepackResult {
  std::uint64_t filesPacked = 0;
  std::uint64_t bytesPacked = 0;
  std::uint64_t filesSkipped = 0;  // missing, unreadable or damaged: left as they are
  std::uint64_t leftoversRemoved = 0;
};

TRepackResult RepackBlobFiles(TFileBlobStore& files, TPackStore& packs,
                              const std::function<void(const TRepackResult&)>& progress = {});

}  // namespace solvane::server
