#include "admin/PruneFigures.h"

#include <iomanip>

#include "storage/Prune.h"

namespace solvane::server {

void WritePruneFigures(Database& db, std::ostream& os) {
  {
    auto lock = db.Lock();
    Statement st(db,
                 "SELECT COUNT(*), COALESCE(SUM(size), 0) FROM blobs "
                 "WHERE unused_since IS NOT NULL");
    if (st.Step())
      os << "unused contents awaiting deletion: " << st.Int(0) << " (" << st.Int(1)
         << " bytes)\n";
  }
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
