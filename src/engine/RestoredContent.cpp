#include "engine/RestoredContent.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/Drives.h"

namespace solvane {

namespace {

struct TDigestFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using TDigest = std::unique_ptr<EVP_MD_CTX, TDigestFree>;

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

TDigest NewSha256() {
  TDigest d(EVP_MD_CTX_new());
  if (d && EVP_DigestInit_ex(d.get(), EVP_sha256(), nullptr) != 1) d.reset();
  return d;
}

std::string Finish(EVP_MD_CTX* d) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(d, out, &length) != 1) return {};
  return HexOf(out, length);
}

}  // namespace

std::string ContentHashOf(std::string_view bytes) {
  TDigest d = NewSha256();
  if (!d || EVP_DigestUpdate(d.get(), bytes.data(), bytes.size()) != 1) return {};
  return Finish(d.get());
}

std::optional<std::string> ContentHashOfFile(IFileAccess& files, const std::string& path,
                                             std::int64_t size) {
  const auto in = files.OpenForReading(path);
  TDigest d = NewSha256();
  if (!in || !d) return std::nullopt;
  std::string buffer(1 << 20, '\0');
  for (std::int64_t pos = 0; pos < size;) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(size - pos, static_cast<std::int64_t>(buffer.size())));
    const std::int64_t got = in->ReadAt(pos, buffer.data(), want);
    if (got <= 0) return std::nullopt;
    if (EVP_DigestUpdate(d.get(), buffer.data(), static_cast<std::size_t>(got)) != 1)
      return std::nullopt;
    pos += got;
  }
  std::string hash = Finish(d.get());
  if (hash.empty()) return std::nullopt;
  return hash;
}

bool ContradictsRecordedHash(const std::string& recorded, const std::string& actual) {
  if (recorded.empty()) return false;
  return !std::equal(recorded.begin(), recorded.end(), actual.begin(), actual.end(),
                     [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                     });
}

bool LacksSpaceFor(const std::string& folder, std::int64_t needed) {
  const std::optional<std::int64_t> free =
      PlatformDrives().FreeBytes(folder.empty() ? "." : folder);
  return free && *free < std::max<std::int64_t>(needed, 1);
}

}  // namespace solvane
