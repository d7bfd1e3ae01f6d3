#pragma once
// The device_tokens table: the SHA-256 of every device token handed out at
// a successful sign-in, with its user. The token itself is never stored.

#include <cstdint>
#include <string>

#include "storage/Database.h"
#include "storage/StoreResult.h"

namespace solvane::server {

class TDeviceTokenStore {
 public:
  // A user keeps this many devices; adding one more drops the longest unused.
  static constexpr int kPerUser = 20;

  explicit TDeviceTokenStore(Database& db) : m_db(db) {}

  // Whether the hash names a device of that user.
  TStoreResult<bool> Known(const std::string& tokenHash, const std::string& userCode);
  TStoreResult<void> Add(const std::string& tokenHash, const std::string& userCode,
                         std::int64_t nowSeconds);
  TStoreResult<void> Touch(const std::string& tokenHash, std::int64_t nowSeconds);

 private:
  Database& m_db;
};

}  // namespace solvane::server
