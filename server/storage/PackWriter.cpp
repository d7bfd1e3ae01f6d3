#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <iostream>

#include "storage/PackFormat.h"
#include "storage/PackStore.h"

namespace solvane::server {

namespace {

bool SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TPackWriter::TPackWriter(TPackStore& store) : m_store(store) {}

// The open pack stays open in the database until the next open of the
// store seals it, unless it is sealed here.
TPackWriter::~TPackWriter() {
  for (auto& p : m_filled) Close(p);
  if (!m_current) return;
  try {
    Database& db = m_store.Db();
    Transaction tx(db);
    Statement(db, "UPDATE packs SET state = 1 WHERE id = ? AND state = 0")
        .Bind(1, m_current->id)
        .Run();
    tx.Commit();
  } catch (const std::exception&) {
  }
  Close(*m_current);
}

void TPackWriter::Close(TOpenPack& p) {
  if (p.fd >= 0) ::close(p.fd);
  p.fd = -1;
}

// The row first, committed: a pack file always has its row (a file without
// one is foreign and quarantined). The writer then holds the file's lock;
// should another process's open have sealed the pack in between, it is
// left and another made.
bool TPackWriter::OpenNewPack() {
  Database& db = m_store.Db();
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::int64_t id = 0;
    {
      Transaction tx(db);
      Statement(db, "INSERT INTO packs(size, state) VALUES(0, 0)").Run();
      id = db.LastInsertId();
      tx.Commit();
    }
    const auto file = m_store.PathOf(id);
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::cerr << "cannot create pack " << file.string() << std::endl;
      Transaction tx(db);  // the row goes again: no pack is behind it
      Statement(db, "DELETE FROM packs WHERE id = ? AND size = 0").Bind(1, id).Run();
      tx.Commit();
      return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    bool open = false;
    {
      auto lock = db.Lock();
      Statement st(db, "SELECT state FROM packs WHERE id = ?");
      st.Bind(1, id);
      open = st.Step() && st.Int(0) == 0;
    }
    if (!open || !SyncFolder(m_store.Folder())) {
      ::close(fd);
      continue;
    }
    m_current = TOpenPack{id, fd, 0, 0};
    return true;
  }
  return false;
}

std::optional<TPackLocation> TPackWriter::Append(const std::string& sha256Hex,
                                                 std::string_view bytes) {
  const std::uint64_t entry = kPackHeaderSize + bytes.size();
  if (m_current && m_current->end > 0 && m_current->end + entry > TPackStore::kPackCapacity) {
    m_filled.push_back(*m_current);
    m_current.reset();
  }
  if (!m_current && !OpenNewPack()) return std::nullopt;
  std::string record = EncodePackHeader(sha256Hex, bytes.size());
  record.append(bytes);
  if (!WriteFully(m_current->fd, m_current->end, record)) return std::nullopt;
  TPackLocation at{m_current->id, m_current->end, bytes.size()};
  m_current->end += entry;
  return at;
}

bool TPackWriter::Pending() const {
  return !m_filled.empty() || (m_current && m_current->end > m_current->committed);
}

bool TPackWriter::Sync() {
  bool ok = true;
  for (auto& p : m_filled) ok = ::fdatasync(p.fd) == 0 && ok;
  if (m_current && m_current->end > m_current->committed)
    ok = ::fdatasync(m_current->fd) == 0 && ok;
  return ok;
}

void TPackWriter::Record() {
  Database& db = m_store.Db();
  auto record = [&](const TOpenPack& p, int state) {
    Statement(db, "UPDATE packs SET size = ?, state = ? WHERE id = ?")
        .Bind(1, static_cast<std::int64_t>(p.end))
        .Bind(2, state)
        .Bind(3, p.id)
        .Run();
  };
  for (const auto& p : m_filled) record(p, 1);
  if (m_current && m_current->end > m_current->committed) record(*m_current, 0);
}

// Not committed: the bytes are cut off, so the next append goes where the
// committed entries end (the packs filled meanwhile stay open in the
// database, for the next open of the store to seal).
void TPackWriter::Settle(bool committed) {
  auto settle = [&](TOpenPack& p) {
    if (committed) {
      p.committed = p.end;
    } else if (p.end > p.committed) {
      if (::ftruncate(p.fd, static_cast<off_t>(p.committed)) != 0)
        std::cerr << "pack " << p.id << " could not be cut back" << std::endl;
      p.end = p.committed;
    }
  };
  for (auto& p : m_filled) {
    settle(p);
    Close(p);
  }
  m_filled.clear();
  if (m_current) settle(*m_current);
}

}  // namespace solvane::server
