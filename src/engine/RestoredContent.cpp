#include "engine/RestoredContent.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

#include "platform/Drives.h"
#include "session/Unit_LocalHelpers.h"

namespace solvane {

namespace {

std::string HexOf(const unsigned char* bytes, unsigned length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

}  // namespace

struct TContentHash::TState {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest{EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free};
  bool ok = digest && EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) == 1;
};

TContentHash::TContentHash() : m_state(std::make_unique<TState>()) {}
TContentHash::~TContentHash() = default;

void TContentHash::Restart() { m_state = std::make_unique<TState>(); }

void TContentHash::Add(std::string_view bytes) {
  m_state->ok = m_state->ok &&
                EVP_DigestUpdate(m_state->digest.get(), bytes.data(), bytes.size()) == 1;
}

bool TContentHash::AddFile(IFileAccess& files, const std::string& path, std::int64_t size) {
  const auto in = files.OpenForReading(path);
  if (!in) return false;
  std::string buffer(static_cast<std::size_t>(std::min<std::int64_t>(size, 1 << 20)), '\0');
  for (std::int64_t pos = 0; pos < size;) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(size - pos, static_cast<std::int64_t>(buffer.size())));
    const std::int64_t got = in->ReadAt(pos, buffer.data(), want);
    if (got <= 0) return false;
    Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    pos += got;
  }
  return m_state->ok;
}

std::string TContentHash::Finish() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!m_state->ok || EVP_DigestFinal_ex(m_state->digest.get(), out, &length) != 1) return {};
  m_state->ok = false;
  return HexOf(out, length);
}

std::string ContentHashOf(std::string_view bytes) {
  TContentHash hash;
  hash.Add(bytes);
  return hash.Finish();
}

bool ContradictsRecordedHash(const std::string& recorded, const std::string& actual) {
  if (recorded.empty()) return false;
  return !SameText(recorded, actual);
}

bool LacksSpaceFor(const std::string& folder, std::int64_t needed) {
  const std::optional<std::int64_t> free =
      PlatformDrives().FreeBytes(folder.empty() ? "." : folder);
  return free && *free < std::max<std::int64_t>(needed, 1);
}

}  // namespace solvane
