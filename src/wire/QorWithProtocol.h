#pragma once
// Values of the protocol that the client and the server must agree on.

#include <cstdint>

namespace solvane {

// ErrNo of a reply: 1 is success, anything else a failure.
inline constexpr std::int64_t kErrNoOk = 1;
// The request's session token is missing or unknown to the server.
inline constexpr std::int64_t kErrNoNotSignedIn = 3;

// ErrNo of a download whose stored content no longer matches the SHA-256 it
// was stored under: the server sends none of its bytes. The next backup of a
// file with that content sends it again and heals the store.
inline constexpr std::int64_t kErrNoDamaged = 11;

// Download replies (TUpDown.DownLoad, and each record of
// TUpDown.DownLoadFiles) carry the SHA-256 of the whole stored content, as
// lower-case hex, in this field; the client checks the restored file
// against it before the file takes its place.
inline constexpr const char* kContentHashField = "ContentSha256";

// Files travel in segments of this many bytes; a resumed upload starts at a
// multiple of it.
inline constexpr std::int64_t kSegmentSize = 262144;

// Store kinds: the "TaskKind" of a transfer names the server store of the
// user it goes to. The task kinds that use these stores have the same values.
inline constexpr int kBackupStore = 100;
inline constexpr int kShareStore = 171;
inline constexpr int kSyncStore = 200;
inline constexpr int kMailStore = 500;

// The sign-in operation and the reply field that carries the session token.
inline constexpr const char* kLoginOperation = "TUser.Login";
inline constexpr const char* kTokenField = "Token";

// The system profile call, answered before sign-in.
inline constexpr const char* kProfileOperation = "TSystem.GetProfile";

}  // namespace solvane
