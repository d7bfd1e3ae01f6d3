#include "storage/StoreFigures.h"

namespace solvane::server {

namespace {
std::int64_t Number(Database& db, const char* sql) {
  Statement st(db, sql);
  return st.Step() ? st.Int(0) : 0;
}
}  // namespace

TStoreFigures ReadStoreFigures(Database& db) {
  auto lock = db.Lock();
  TStoreFigures f;
  f.users = Number(db, "SELECT COUNT(*) FROM users");
  f.files = Number(db, "SELECT COUNT(*) FROM objects WHERE is_folder = 0 AND trash_id IS NULL");
  f.filesInBins =
      Number(db, "SELECT COUNT(*) FROM objects WHERE is_folder = 0 AND trash_id IS NOT NULL");
  f.versions = Number(db, "SELECT COUNT(*) FROM versions");
  f.bytesReferenced = Number(db, "SELECT COALESCE(SUM(size), 0) FROM versions");
  f.bytesStored = Number(db, "SELECT COALESCE(SUM(size), 0) FROM blobs");
  f.contents = Number(db, "SELECT COUNT(*) FROM blobs");
  f.blobFiles = Number(db, "SELECT COUNT(*) FROM blobs WHERE pack_id IS NULL");
  f.blobFileBytes = Number(db, "SELECT COALESCE(SUM(size), 0) FROM blobs WHERE pack_id IS NULL");
  f.packs = Number(db, "SELECT COUNT(*) FROM packs");
  f.packBytes = Number(db, "SELECT COALESCE(SUM(size), 0) FROM packs");
  f.packedContents = f.contents - f.blobFiles;
  f.deadBytes = Number(db, "SELECT COALESCE(SUM(size - live), 0) FROM packs");
  return f;
}

}  // namespace solvane::server
