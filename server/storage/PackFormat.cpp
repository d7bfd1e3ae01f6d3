#include "storage/PackFormat.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "storage/BlobStore.h"

namespace solvane::server {

namespace {

constexpr char kMagic[8] = {'S', 'L', 'V', 'P', 'A', 'C', 'K', '1'};

std::string Checksum(std::string_view first48) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_Digest(first48.data(), first48.size(), d, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(d), 8);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The offset of the next magic at or after `from`, or nullopt.
std::optional<std::uint64_t> NextMagic(int fd, std::uint64_t from, std::uint64_t size) {
  constexpr std::size_t kWindow = 1 << 20;
  std::string window;
  while (from + sizeof kMagic <= size) {
    window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size - from)));
    if (!ReadFully(fd, from, window.data(), window.size())) return std::nullopt;
    const auto hit = window.find(std::string_view(kMagic, sizeof kMagic));
    if (hit != std::string::npos) return from + hit;
    from += window.size() - (sizeof kMagic - 1);
  }
  return std::nullopt;
}

}  // namespace

std::string EncodePackHeader(const std::string& sha256Hex, std::uint64_t length) {
  std::string h(kMagic, sizeof kMagic);
  for (std::size_t i = 0; i + 1 < sha256Hex.size() && i < 64; i += 2)
    h += static_cast<char>(HexValue(sha256Hex[i]) * 16 + HexValue(sha256Hex[i + 1]));
  h.resize(40, '\0');
  for (int i = 0; i < 8; ++i) h += static_cast<char>((length >> (8 * i)) & 0xff);
  h += Checksum(h);
  return h;
}

std::optional<TPackHeader> DecodePackHeader(std::string_view b) {
  if (b.size() < kPackHeaderSize || std::memcmp(b.data(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  if (Checksum(b.substr(0, 48)) != b.substr(48, 8)) return std::nullopt;
  TPackHeader h;
  h.sha256Hex = HexOfDigest(reinterpret_cast<const unsigned char*>(b.data() + 8), 32);
  for (int i = 0; i < 8; ++i)
    h.length |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[40 + i])) << (8 * i);
  return h;
}

bool ReadFully(int fd, std::uint64_t offset, char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteFully(int fd, std::uint64_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::uint64_t> ScanPack(int fd, bool hash,
                                      const std::function<void(const TScannedEntry&)>& found) {
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(end);
  std::uint64_t at = 0, soundEnd = 0;
  std::string header(kPackHeaderSize, '\0'), content;
  while (at + kPackHeaderSize <= size) {
    if (!ReadFully(fd, at, header.data(), kPackHeaderSize)) return std::nullopt;
    auto h = DecodePackHeader(header);
    if (!h || h->length > size - at - kPackHeaderSize) {
      auto next = NextMagic(fd, at + 1, size);
      if (!next) break;
      at = *next;
      continue;
    }
    bool matches = false;
    if (hash) {
      content.resize(h->length);
      if (!ReadFully(fd, at + kPackHeaderSize, content.data(), content.size())) return std::nullopt;
      matches = Sha256Hex(content) == h->sha256Hex;
    }
    found({at, *h, matches});
    at += kPackHeaderSize + h->length;
    soundEnd = at;
  }
  return soundEnd;
}

}  // namespace solvane::server
