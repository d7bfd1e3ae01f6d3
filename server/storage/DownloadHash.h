#pragma once
// The SHA-256 of the content a connection downloads segment by segment. Each
// segment is hashed as it is read for sending, so the request of the last
// segment can tell whether the whole content matches its hash without
// reading it again. One per connection: a client downloads one file at a
// time on a connection, in order.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <openssl/types.h>

namespace solvane::server {

class TDownloadHash {
 public:
  TDownloadHash();
  ~TDownloadHash();
  TDownloadHash(const TDownloadHash&) = delete;
  TDownloadHash& operator=(const TDownloadHash&) = delete;

  // Held around the calls below: requests of one connection may run at once.
  std::mutex& Mutex() { return m_mutex; }

  // True when the hash holds exactly the first `offset` bytes of this blob
  // file (its hash and how often its file was replaced).
  bool Continues(const std::string& sha256, std::int64_t replacedCount, std::uint64_t offset) const;
  // Starts over, empty, for this blob file.
  void Start(const std::string& sha256, std::int64_t replacedCount);
  void Add(std::string_view bytes);
  // The hash of the bytes added, as lower-case hex; the state is forgotten.
  std::string Finish();

 private:
  std::mutex m_mutex;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> m_ctx;
  std::string m_sha256;  // empty: holds nothing
  std::int64_t m_replacedCount = 0;
  std::uint64_t m_length = 0;
};

}  // namespace solvane::server
