// `admin stats`: what the store holds (users, files, versions, bytes
// referenced against bytes stored, blob files, packs and their dead bytes).
// `admin repack`: moves the small blob files of a store written before
// packs into packs (storage/PackRepack.h); safe while the server runs.

#include <iomanip>

#include "admin/AdminCli.h"
#include "storage/DataDirectory.h"
#include "storage/PackRepack.h"

namespace solvane::server {

namespace {

std::int64_t Number(Database& db, const char* sql) {
  Statement st(db, sql);
  return st.Step() ? st.Int(0) : 0;
}

std::string Share(std::int64_t part, std::int64_t whole) {
  std::ostringstream os;
  os << std::fixed << std::setprecision(1) << (whole ? 100.0 * part / whole : 0.0) << " %";
  return os.str();
}

// One "name: value" line per figure. Further figures of the store (those of
// the prune) go after these.
void WriteStoreFigures(Database& db, std::ostream& out) {
  auto lock = db.Lock();
  const auto referenced = Number(db, "SELECT COALESCE(SUM(size), 0) FROM versions");
  const auto stored = Number(db, "SELECT COALESCE(SUM(size), 0) FROM blobs");
  const auto packBytes = Number(db, "SELECT COALESCE(SUM(size), 0) FROM packs");
  const auto deadBytes = Number(db, "SELECT COALESCE(SUM(size - live), 0) FROM packs");
  out << "users: " << Number(db, "SELECT COUNT(*) FROM users") << "\n"
      << "files: "
      << Number(db, "SELECT COUNT(*) FROM objects WHERE is_folder = 0 AND trash_id IS NULL") << " ("
      << Number(db, "SELECT COUNT(*) FROM objects WHERE is_folder = 0 AND trash_id IS NOT NULL")
      << " in recycle bins)\n"
      << "versions: " << Number(db, "SELECT COUNT(*) FROM versions") << "\n"
      << "bytes referenced: " << referenced << "\n"
      << "bytes stored: " << stored << " in " << Number(db, "SELECT COUNT(*) FROM blobs")
      << " contents (deduplication " << std::fixed << std::setprecision(2)
      << (stored ? static_cast<double>(referenced) / static_cast<double>(stored) : 1.0) << "x)\n"
      << "blob files: " << Number(db, "SELECT COUNT(*) FROM blobs WHERE pack_id IS NULL") << " ("
      << Number(db, "SELECT COALESCE(SUM(size), 0) FROM blobs WHERE pack_id IS NULL") << " bytes)\n"
      << "packs: " << Number(db, "SELECT COUNT(*) FROM packs") << " (" << packBytes << " bytes, "
      << Number(db, "SELECT COUNT(*) FROM blobs WHERE pack_id IS NOT NULL") << " contents)\n"
      << "dead bytes: " << deadBytes << " (" << Share(deadBytes, packBytes) << " of the packs)\n";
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
         "stored (deduplication), blob files, packs and their dead bytes",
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
