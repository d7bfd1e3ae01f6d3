#include "storage/Schema.h"

namespace solvane::server {

// Schema version 7: sign-in limits and known devices.
//
// signin_limits holds one row per limited source of sign-in attempts: the
// account as a whole (scope 'account', source ''), one address guessing at
// one account (scope 'address', source the address) and one known device
// (scope 'device', source its token's SHA-256). full_at_ms is when the
// source has all its attempts again (milliseconds since the epoch): each
// attempt moves it one interval later, a successful one moves it back, and
// an attempt that would move it beyond the allowed burst is refused. A row
// whose full_at_ms has passed limits nothing and may be dropped. failures
// counts the wrong passwords checked for the source while the row lived.
//
// device_tokens keeps the SHA-256 of each device token handed out at a
// successful sign-in; a client that presents one is a device that knew the
// user's password before.
const SchemaMigration kSignInMigration{7, "sign-in limits and known devices", R"SQL(
CREATE TABLE signin_limits (
  scope          TEXT NOT NULL,
  account        TEXT NOT NULL,
  source         TEXT NOT NULL,
  full_at_ms     INTEGER NOT NULL,
  failures       INTEGER NOT NULL DEFAULT 0,
  last_failure   TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (scope, account, source)
);
CREATE INDEX signin_limits_full_at ON signin_limits(full_at_ms);
CREATE TABLE device_tokens (
  token_hash TEXT PRIMARY KEY,
  user_code  TEXT NOT NULL REFERENCES users(code) ON DELETE CASCADE,
  created    INTEGER NOT NULL,
  last_used  INTEGER NOT NULL
);
CREATE INDEX device_tokens_user ON device_tokens(user_code, last_used);
)SQL"};

}  // namespace solvane::server
