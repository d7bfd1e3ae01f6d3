#include "admin/PruneFigures.h"

#include <iomanip>

#include "storage/Prune.h"

namespace solvane::server {

void WritePruneFigures(Database& db, std::ostream& os) {
  const TUnusedContents unused = UnusedContents(db);
  os << "unused contents awaiting deletion: " << unused.count << " (" << unused.bytes
     << " bytes)\n";
  const auto last = LastPrune(db);
  if (!last) {
    os << "last prune: never\n";
    return;
  }
  os << "last prune: " << last->startedAt << ", " << std::fixed << std::setprecision(2)
     << last->seconds << " s; removed " << last->versions << " versions (" << last->versionBytes
     << " bytes) and " << last->binDeletions << " recycle-bin deletions; freed "
     << last->contentsFreed << " contents (" << last->bytesFreed << " bytes); rewrote "
     << last->packsRewritten << " packs (" << last->packBytesFreed << " bytes freed)\n";
}

}  // namespace solvane::server
