#pragma once
// The layout of a pack file: entries one after another, each a fixed header
// and then the content's bytes. The header names the content (its SHA-256)
// and its length and carries a checksum of itself, so a scan of the file
// alone finds every whole entry: the index in the database can be rebuilt
// from the packs, and a torn tail is recognised.
//
//   magic "SLVPACK1" | SHA-256 (32 bytes) | length (8, little endian)
//   | checksum (8: the first bytes of the SHA-256 of the 48 bytes before)

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::server {

inline constexpr std::size_t kPackHeaderSize = 56;

struct TPackHeader {
  std::string sha256Hex;
  std::uint64_t length = 0;
};

// The header of an entry holding `length` bytes of the content `sha256Hex`.
std::string EncodePackHeader(const std::string& sha256Hex, std::uint64_t length);
// nullopt when the bytes are not a whole, sound header.
std::optional<TPackHeader> DecodePackHeader(std::string_view bytes);

struct TScannedEntry {
  std::uint64_t offset = 0;  // of the header
  TPackHeader header;
  bool hashMatches = false;  // the content's bytes hash to the header's name
};

// Reads the pack file from the start, entry by entry, calling `found` for
// each whole entry (hashing its bytes when `hash`, else only its header is
// read and hashMatches is false). Past a place that is not a sound entry
// (damaged bytes) it looks for the next sound header. Returns where the
// last sound entry ends; nullopt when the file cannot be read.
std::optional<std::uint64_t> ScanPack(int fd, bool hash,
                                      const std::function<void(const TScannedEntry&)>& found);

// pread/pwrite until done; false on an error or (reading) the end of file.
bool ReadFully(int fd, std::uint64_t offset, char* out, std::size_t size);
bool WriteFully(int fd, std::uint64_t offset, std::string_view bytes);

}  // namespace solvane::server
