#include "storage/DeviceTokenStore.h"

namespace solvane::server {

TStoreResult<bool> TDeviceTokenStore::Known(const std::string& tokenHash,
                                            const std::string& userCode) {
  return Guarded([&] {
    auto lock = m_db.Lock();
    Statement st(m_db, "SELECT 1 FROM device_tokens WHERE token_hash = ? AND user_code = ?");
    st.Bind(1, tokenHash).Bind(2, userCode);
    return st.Step();
  });
}

TStoreResult<void> TDeviceTokenStore::Add(const std::string& tokenHash, const std::string& userCode,
                                          std::int64_t nowSeconds) {
  return Guarded([&] {
    Transaction tx(m_db);
    Statement(m_db,
              "INSERT INTO device_tokens(token_hash, user_code, created, last_used) "
              "VALUES(?,?,?,?)")
        .Bind(1, tokenHash)
        .Bind(2, userCode)
        .Bind(3, nowSeconds)
        .Bind(4, nowSeconds)
        .Run();
    Statement(m_db,
              "DELETE FROM device_tokens WHERE user_code = ?1 AND token_hash NOT IN "
              "(SELECT token_hash FROM device_tokens WHERE user_code = ?1 "
              "ORDER BY last_used DESC, created DESC LIMIT ?2)")
        .Bind(1, userCode)
        .Bind(2, kPerUser)
        .Run();
    tx.Commit();
  });
}

TStoreResult<void> TDeviceTokenStore::Touch(const std::string& tokenHash, std::int64_t nowSeconds) {
  return Guarded([&] {
    auto lock = m_db.Lock();
    Statement(m_db, "UPDATE device_tokens SET last_used = ? WHERE token_hash = ?")
        .Bind(1, nowSeconds)
        .Bind(2, tokenHash)
        .Run();
  });
}

}  // namespace solvane::server
