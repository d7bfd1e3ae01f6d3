#include "storage/DownloadHash.h"

#include <openssl/evp.h>

#include "storage/BlobStore.h"

namespace solvane::server {

TDownloadHash::TDownloadHash() : m_ctx(nullptr, EVP_MD_CTX_free) {}

TDownloadHash::~TDownloadHash() = default;

bool TDownloadHash::Continues(const std::string& sha256, std::int64_t replacedCount,
                              std::uint64_t offset) const {
  return !m_sha256.empty() && m_sha256 == sha256 && m_replacedCount == replacedCount &&
         m_length == offset;
}

void TDownloadHash::Start(const std::string& sha256, std::int64_t replacedCount) {
  if (!m_ctx) m_ctx.reset(EVP_MD_CTX_new());
  EVP_DigestInit_ex(m_ctx.get(), EVP_sha256(), nullptr);
  m_sha256 = sha256;
  m_replacedCount = replacedCount;
  m_length = 0;
}

void TDownloadHash::Add(std::string_view bytes) {
  EVP_DigestUpdate(m_ctx.get(), bytes.data(), bytes.size());
  m_length += bytes.size();
}

std::string TDownloadHash::Finish() {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_DigestFinal_ex(m_ctx.get(), d, &n);
  m_sha256.clear();
  m_length = 0;
  return HexOfDigest(d, n);
}

}  // namespace solvane::server
