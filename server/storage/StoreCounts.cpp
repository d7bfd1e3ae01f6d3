#include "storage/StoreCounts.h"

namespace solvane::server {

namespace {

std::int64_t One(Database& db, const char* sql) {
  Statement st(db, sql);
  return st.Step() ? st.Int(0) : 0;
}

}  // namespace

TStoreCounts StoreCounts(Database& db) {
  auto lock = db.Lock();
  TStoreCounts f;
  f.users = One(db, "SELECT COUNT(*) FROM users");
  f.files = One(db, "SELECT COUNT(*) FROM objects WHERE is_folder = 0");
  f.versions = One(db, "SELECT COUNT(*) FROM versions");
  f.bytesReferenced = One(db, "SELECT COALESCE(SUM(bytes), 0) FROM used_space");
  f.contents = One(db, "SELECT COUNT(*) FROM blobs");
  f.bytesStored = One(db, "SELECT COALESCE(SUM(size), 0) FROM blobs");
  return f;
}

}  // namespace solvane::server
