#include "admin/PruneFigures.h"

#include <iomanip>

#include "storage/Prune.h"
#include "storage/StoreFigures.h"

namespace solvane::server {

void WritePruneFigures(Database& db, std::ostream& os) {
  const TStoreFigures figures = StoreFigures(db);
  os << "unused contents awaiting deletion: " << figures.unusedContents << " ("
     << figures.unusedBytes << " bytes)\n";
  const auto last = LastPrune(db);
  if (!last) {
    os << "last prune: never\n";
    return;
  }
  os << "last prune: " << last->startedAt << ", " << std::fixed << std::setprecision(2)
     << last->seconds << " s; removed " << last->versions << " versions (" << last->versionBytes
     << " bytes) and " << last->binDeletions << " recycle-bin deletions; freed "
     << last->contentsFreed << " contents (" << last->bytesFreed << " bytes)\n";
}

}  // namespace solvane::server
