#include "storage/PackStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <map>

#include "storage/PackFormat.h"

namespace solvane::server {

namespace fs = std::filesystem;

namespace {

// The pack id of a file named NNNNNNNN.pack; nullopt for any other name.
std::optional<std::int64_t> PackIdOf(const fs::path& file) {
  const std::string name = file.filename().string();
  if (name.size() != 13 || file.extension() != ".pack") return std::nullopt;
  std::int64_t id = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    id = id * 10 + (name[i] - '0');
  }
  return id;
}

void MoveToQuarantine(const fs::path& file) {
  const fs::path target =
      file.parent_path().parent_path() / "quarantine" / "packs" / file.filename();
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  fs::path free = target;
  for (int n = 1; fs::exists(free, ec); ++n) free = target.string() + "." + std::to_string(n);
  fs::rename(file, free, ec);
  std::cerr << "pack file " << file.string() << " is not in the database: "
            << (ec ? "left in place (" + ec.message() + ")" : "moved to " + free.string())
            << std::endl;
}

// Cuts an open pack that no writer holds back to its committed end.
// False when a writer holds it (or it cannot be opened).
bool CutBack(const fs::path& file, std::uint64_t committed) {
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  const off_t size = ok ? ::lseek(fd, 0, SEEK_END) : -1;
  if (ok && size > static_cast<off_t>(committed))
    ok = ::ftruncate(fd, static_cast<off_t>(committed)) == 0 && ::fdatasync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TPackStore::TPackStore(Database& db, fs::path folder) : m_db(db), m_folder(std::move(folder)) {
  fs::create_directories(m_folder);
  Recover();
}

TPackStore::~TPackStore() = default;

fs::path TPackStore::PathOf(std::int64_t pack) const {
  char name[32];
  std::snprintf(name, sizeof name, "%08lld.pack", static_cast<long long>(pack));
  return m_folder / name;
}

// The files are listed before the rows are read: a pack made meanwhile by
// another process has its row by then (the row is committed first).
void TPackStore::Recover() {
  std::map<std::int64_t, fs::path> files;
  for (const auto& e : fs::directory_iterator(m_folder))
    if (auto id = PackIdOf(e.path())) files[*id] = e.path();
  struct TRow {
    std::int64_t size, state;
  };
  std::map<std::int64_t, TRow> rows;
  {
    auto lock = m_db.Lock();
    Statement st(m_db, "SELECT id, size, state FROM packs");
    while (st.Step()) rows[st.Int(0)] = {st.Int(1), st.Int(2)};
  }
  for (const auto& [id, file] : files)
    if (!rows.count(id)) MoveToQuarantine(file);
  for (const auto& [id, row] : rows) {
    if (row.state == 0 && files.count(id) &&
        CutBack(files[id], static_cast<std::uint64_t>(row.size))) {
      Transaction tx(m_db);
      Statement(m_db, "UPDATE packs SET state = 1 WHERE id = ? AND state = 0").Bind(1, id).Run();
      tx.Commit();
    }
    if (row.state == 2) {
      Transaction tx(m_db);
      Statement used(m_db, "SELECT 1 FROM blobs WHERE pack_id = ? LIMIT 1");
      used.Bind(1, id);
      if (used.Step()) {
        Statement(m_db, "UPDATE packs SET state = 1 WHERE id = ?").Bind(1, id).Run();
      } else {
        std::error_code ec;
        fs::remove(PathOf(id), ec);
        if (ec) continue;
        Statement(m_db, "DELETE FROM packs WHERE id = ?").Bind(1, id).Run();
      }
      tx.Commit();
    }
  }
}

std::optional<TPackLocation> TPackStore::Locate(const std::string& sha256Hex) {
  auto lock = m_db.Lock();
  Statement st(m_db, "SELECT pack_id, pack_offset, size FROM blobs WHERE sha256 = ?");
  st.Bind(1, sha256Hex);
  if (!st.Step() || st.IsNull(0)) return std::nullopt;
  return TPackLocation{st.Int(0), static_cast<std::uint64_t>(st.Int(1)),
                       static_cast<std::uint64_t>(st.Int(2))};
}

struct TPackStore::TReadHandle {
  int fd = -1;
  ~TReadHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// A few dozen handles at most; the oldest pack's goes first.
std::shared_ptr<TPackStore::TReadHandle> TPackStore::ReadHandle(std::int64_t pack) const {
  constexpr std::size_t kKept = 32;
  std::lock_guard guard(m_readMutex);
  if (auto it = m_readHandles.find(pack); it != m_readHandles.end()) return it->second;
  auto handle = std::make_shared<TReadHandle>();
  handle->fd = ::open(PathOf(pack).c_str(), O_RDONLY | O_CLOEXEC);
  if (handle->fd < 0) return nullptr;
  if (m_readHandles.size() >= kKept) m_readHandles.erase(m_readHandles.begin());
  m_readHandles[pack] = handle;
  return handle;
}

void TPackStore::Forget(std::int64_t pack) {
  std::lock_guard guard(m_readMutex);
  m_readHandles.erase(pack);
}

// A kept handle of a pack deleted since still reads the bytes it held,
// which were the content's.
bool TPackStore::Read(const TPackLocation& at, const std::string& sha256Hex, std::uint64_t offset,
                      std::size_t size, std::string& out, std::uint64_t& length) const {
  out.clear();
  length = 0;
  const auto handle = ReadHandle(at.pack);
  if (!handle) return errno == ENOENT;  // a pack gone holds no sound entry: damaged
  const int fd = handle->fd;
  // The header and (usually all of) the content in one read.
  const std::uint64_t first = offset == 0 ? std::min<std::uint64_t>(size, at.length) : 0;
  std::string buf(kPackHeaderSize + first, '\0');
  if (!ReadFully(fd, at.offset, buf.data(), buf.size()))
    return true;  // the pack is shorter than its index says: damaged
  auto header = DecodePackHeader(buf);
  if (!header || header->sha256Hex != sha256Hex) return true;
  length = header->length;
  if (offset >= length) return true;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - offset));
  bool ok = true;
  if (offset == 0 && want <= first) {
    out.assign(buf, kPackHeaderSize, want);
  } else {
    out.resize(want);
    ok = ReadFully(fd, at.offset + kPackHeaderSize + offset, out.data(), want);
    if (!ok) out.clear();
  }
  return ok;
}

TPackWriter& TPackStore::UploadWriter() {
  std::lock_guard guard(m_writerMutex);
  if (!m_uploadWriter) m_uploadWriter = std::make_unique<TPackWriter>(*this);
  return *m_uploadWriter;
}

}  // namespace solvane::server
