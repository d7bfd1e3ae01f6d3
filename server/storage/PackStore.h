#pragma once
// Small contents as entries of append-only pack files (packs/NNNNNNNN.pack,
// storage/PackFormat.h), indexed in the database (blobs.pack_id and
// pack_offset, schema version 8). Each writer appends to a pack of its own,
// which it holds with an exclusive flock while it is open; a new pack is
// started when the current one is full.
//
// Opening the store (every process that opens the data directory) settles
// what a crash left: an open pack no writer holds is cut back to its last
// committed entry and sealed, a pack being deleted is deleted, and a pack
// file the database does not know is moved to quarantine/packs/, never read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "storage/Database.h"

namespace solvane::server {

struct TPackLocation {
  std::int64_t pack = 0;
  std::uint64_t offset = 0;  // of the entry's header
  std::uint64_t length = 0;  // of the content
};

class TPackWriter;

class TPackStore {
 public:
  // Contents below this many bytes go into packs.
  static constexpr std::uint64_t kPackBelow = 512 * 1024;
  // A pack is full once it holds this many bytes.
  static constexpr std::uint64_t kPackCapacity = 16 * 1024 * 1024;

  TPackStore(Database& db, std::filesystem::path folder);
  ~TPackStore();

  Database& Db() { return m_db; }
  const std::filesystem::path& Folder() const { return m_folder; }
  std::filesystem::path PathOf(std::int64_t pack) const;
  // Where the database says the content is packed; nullopt: not in a pack.
  std::optional<TPackLocation> Locate(const std::string& sha256Hex);

  // Reads up to size bytes of the content at offset into out, and its
  // length as its entry header says into length (0 when the header is not
  // sound or the pack is gone). False when the pack cannot be read.
  bool Read(const TPackLocation& at, const std::string& sha256Hex, std::uint64_t offset,
            std::size_t size, std::string& out, std::uint64_t& length) const;

  // The writer of completed uploads (one per process; its callers take turns).
  TPackWriter& UploadWriter();

  // Closes the kept read handle of a deleted pack (so its space is freed).
  void Forget(std::int64_t pack);

 private:
  struct TReadHandle;
  void Recover();
  // An open read handle of the pack, kept for the next reads (a restore of
  // many small files reads the same few packs over and over); nullptr when
  // the pack cannot be opened (errno says why).
  std::shared_ptr<TReadHandle> ReadHandle(std::int64_t pack) const;

  mutable std::mutex m_readMutex;
  mutable std::map<std::int64_t, std::shared_ptr<TReadHandle>> m_readHandles;

  Database& m_db;
  std::filesystem::path m_folder;
  std::mutex m_writerMutex;
  std::unique_ptr<TPackWriter> m_uploadWriter;
};

// Appends entries to a pack of its own. The bytes appended become committed
// in three steps, so a crash at any point leaves either the old state or the
// new one: Sync (fdatasync; the pack's folder was synced when the pack was
// made), Record inside the caller's transaction (the packs' new committed
// ends, beside the caller's index rows), then Settle after that transaction
// with whether it committed (if not, the bytes are cut off again).
class TPackWriter {
 public:
  explicit TPackWriter(TPackStore& store);
  ~TPackWriter();
  TPackWriter(const TPackWriter&) = delete;
  TPackWriter& operator=(const TPackWriter&) = delete;

  // Appends one entry; where it went, or nullopt on an I/O failure.
  std::optional<TPackLocation> Append(const std::string& sha256Hex, std::string_view bytes);
  // True when something was appended since the last Settle.
  bool Pending() const;
  bool Sync();
  // Inside the caller's transaction (holding the database lock).
  void Record();
  void Settle(bool committed);

 private:
  struct TOpenPack {
    std::int64_t id = 0;
    int fd = -1;
    std::uint64_t committed = 0;
    std::uint64_t end = 0;
  };
  bool OpenNewPack();
  void Close(TOpenPack& p);

  TPackStore& m_store;
  std::optional<TOpenPack> m_current;
  std::vector<TOpenPack> m_filled;  // full packs whose last entries await Settle
};

}  // namespace solvane::server
