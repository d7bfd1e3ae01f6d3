#pragma once
// What a restore checks before a downloaded file takes its place: that its
// bytes are the content the server recorded (SHA-256), and, when writing it
// failed, whether the disk was full.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileAccess.h"

namespace solvane {

// SHA-256 of a content fed in pieces, lower-case hex: a download hashes its
// segments as they arrive instead of reading the finished file again.
class TContentHash {
 public:
  TContentHash();
  ~TContentHash();
  TContentHash(const TContentHash&) = delete;
  TContentHash& operator=(const TContentHash&) = delete;

  void Add(std::string_view bytes);
  // Forgets what was added.
  void Restart();
  // Adds the first size bytes of a local file (the part of a resumed
  // download already on the disk); false when it cannot be read or is shorter.
  bool AddFile(IFileAccess& files, const std::string& path, std::int64_t size);
  // The hash of what was added; empty after a failure.
  std::string Finish();

 private:
  struct TState;
  std::unique_ptr<TState> m_state;
};

// SHA-256 of bytes, lower-case hex.
std::string ContentHashOf(std::string_view bytes);
// Whether a recorded hash is there to check against and the actual one
// differs from it (letter case ignored). A server that records none is not
// contradicted.
bool ContradictsRecordedHash(const std::string& recorded, const std::string& actual);

// Whether the file system of the folder has fewer than `needed` bytes free
// (a write of that many bytes that failed failed for want of space).
bool LacksSpaceFor(const std::string& folder, std::int64_t needed);

}  // namespace solvane
