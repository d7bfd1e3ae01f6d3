#pragma once
// What a restore checks before a downloaded file takes its place: that its
// bytes are the content the server recorded (SHA-256), and, when writing it
// failed, whether the disk was full.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileAccess.h"

namespace solvane {

// SHA-256 of bytes, lower-case hex.
std::string ContentHashOf(std::string_view bytes);
// SHA-256 of the first size bytes of a local file; nullopt when it cannot be
// read or is shorter.
std::optional<std::string> ContentHashOfFile(IFileAccess& files, const std::string& path,
                                             std::int64_t size);
// Whether a recorded hash is there to check against and the actual one
// differs from it (letter case ignored). A server that records none is not
// contradicted.
bool ContradictsRecordedHash(const std::string& recorded, const std::string& actual);

// Whether the file system of the folder has fewer than `needed` bytes free
// (a write of that many bytes that failed failed for want of space).
bool LacksSpaceFor(const std::string& folder, std::int64_t needed);

}  // namespace solvane
