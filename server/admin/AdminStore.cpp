// `admin stats`: what the store holds (users, files, versions, bytes
// referenced against bytes stored, blob files, packs and their dead bytes),
// the contents waiting for the prune and what the last prune did.
// `admin repack`: moves the small blob files of a store written before
// packs into packs (storage/PackRepack.h); safe while the server runs.

#include <iomanip>
#include <sstream>

#include "admin/AdminCli.h"
#include "admin/PruneFigures.h"
#include "storage/DataDirectory.h"
#include "storage/PackRepack.h"
#include "storage/StoreFigures.h"

namespace solvane::server {

namespace {

std::string Share(std::int64_t part, std::int64_t whole) {
  std::ostringstream os;
  os << std::fixed << std::setprecision(1) << (whole ? 100.0 * part / whole : 0.0) << " %";
  return os.str();
}

// One "name: value" line per figure.
void WriteStoreFigures(Database& db, std::ostream& out) {
  const TStoreFigures f = ReadStoreFigures(db);
  out << "users: " << f.users << "\n"
      << "files: " << f.files << " (" << f.filesInBins << " in recycle bins)\n"
      << "versions: " << f.versions << "\n"
      << "bytes referenced: " << f.bytesReferenced << "\n"
      << "bytes stored: " << f.bytesStored << " in " << f.contents << " contents (deduplication "
      << std::fixed << std::setprecision(2)
      << (f.bytesStored
              ? static_cast<double>(f.bytesReferenced) / static_cast<double>(f.bytesStored)
              : 1.0)
      << "x)\n"
      << "blob files: " << f.blobFiles << " (" << f.blobFileBytes << " bytes)\n"
      << "packs: " << f.packs << " (" << f.packBytes << " bytes, " << f.packedContents
      << " contents)\n"
      << "dead bytes: " << f.deadBytes << " (" << Share(f.deadBytes, f.packBytes)
      << " of the packs)\n";
  WritePruneFigures(db, out);
}

int Stats(TAdminContext& ctx, const TAdminArgs&) {
  WriteStoreFigures(ctx.db, ctx.out);
  return 0;
}

int Repack(TAdminContext& ctx, const TAdminArgs&) {
  const TRepackResult r =
      RepackBlobFiles(ctx.dir->Blobs().Files(), ctx.dir->Packs(), [&](const TRepackResult& p) {
        ctx.err << "repack: " << p.filesPacked << " files packed" << std::endl;
      });
  ctx.out << "repack: " << r.filesPacked << " blob files (" << r.bytesPacked
          << " bytes) moved into packs, " << r.filesSkipped
          << " left as files (missing or damaged)";
  if (r.leftoversRemoved) ctx.out << ", " << r.leftoversRemoved << " already packed files removed";
  ctx.out << "\n";
  return 0;
}

}  // namespace

void RegisterAdminStoreCommands(TAdminRegistry& r) {
  r.Add({"stats",
         "",
         "stats",
         "print what the store holds: users, files, versions, bytes referenced against bytes "
         "stored (deduplication), blob files, packs and their dead bytes, unused contents "
         "waiting for the prune, and the last prune",
         0,
         0,
         {},
         Stats});
  r.Add({"repack",
         "",
         "repack",
         "move small blob files into pack files (a store written before packs); resumable, "
         "safe to interrupt and to run while the server runs",
         0,
         0,
         {},
         Repack});
}

}  // namespace solvane::server
