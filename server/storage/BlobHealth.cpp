#include "storage/BlobHealth.h"

namespace solvane::server {

void MarkBlobDamaged(Database& db, const std::string& sha256, const std::string& damage,
                     std::optional<std::int64_t> replacedCount) {
  Statement st(db,
               "UPDATE blobs SET damage = CASE WHEN damaged_at IS NULL THEN ?1 ELSE damage END, "
               "damaged_at = COALESCE(damaged_at, datetime('now','localtime')) "
               "WHERE sha256 = ?2 AND (?3 IS NULL OR replaced_count = ?3)");
  st.Bind(1, damage).Bind(2, sha256);
  if (replacedCount)
    st.Bind(3, *replacedCount);
  else
    st.BindNull(3);
  st.Run();
}

namespace {

bool ClearMark(Database& db, const std::string& sha256, const std::string& healedBy) {
  Statement(db,
            "INSERT INTO blob_heals(sha256, size, damaged_at, damage, healed_by) "
            "SELECT sha256, size, damaged_at, damage, ? FROM blobs "
            "WHERE sha256 = ? AND damaged_at IS NOT NULL")
      .Bind(1, healedBy)
      .Bind(2, sha256)
      .Run();
  if (db.Changes() == 0) return false;
  Statement(db, "UPDATE blobs SET damaged_at = NULL, damage = '' WHERE sha256 = ?")
      .Bind(1, sha256)
      .Run();
  return true;
}

}  // namespace

bool RecordBlobReplaced(Database& db, const std::string& sha256, const std::string& healedBy) {
  Statement(db, "UPDATE blobs SET replaced_count = replaced_count + 1 WHERE sha256 = ?")
      .Bind(1, sha256)
      .Run();
  return ClearMark(db, sha256, healedBy);
}

bool RecordBlobFoundSound(Database& db, const std::string& sha256, const std::string& healedBy) {
  return ClearMark(db, sha256, healedBy);
}

std::vector<THealedBlob> TakeUnreportedHeals(Database& db) {
  std::vector<THealedBlob> out;
  std::int64_t last = 0;
  {
    Statement st(db,
                 "SELECT id, sha256, size, damaged_at, damage, healed_at, healed_by "
                 "FROM blob_heals WHERE reported = 0 ORDER BY id");
    while (st.Step()) {
      last = st.Int(0);
      out.push_back({st.Text(1), st.Int(2), st.Text(3), st.Text(4), st.Text(5), st.Text(6)});
    }
  }
  if (last > 0)
    Statement(db, "UPDATE blob_heals SET reported = 1 WHERE reported = 0 AND id <= ?")
        .Bind(1, last)
        .Run();
  return out;
}

}  // namespace solvane::server
