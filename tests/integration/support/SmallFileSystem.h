#pragma once
// A small tmpfs for tests of a full disk: mounting needs the right to mount
// (root in CI); a test that cannot mount one says so and skips.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace solvane::testing {

namespace fs = std::filesystem;

// A tmpfs of `size` mounted on a fresh folder for the fixture's life.
class TSmallFileSystem {
 public:
  explicit TSmallFileSystem(const std::string& size) {
    std::random_device rd;
    m_root = fs::temp_directory_path() / ("solvane-full-" + std::to_string(rd()));
    fs::create_directories(m_root);
    const std::string options = "size=" + size;
    if (::mount("tmpfs", m_root.c_str(), "tmpfs", 0, options.c_str()) == 0)
      m_mounted = true;
    else
      m_error = std::strerror(errno);
  }
  ~TSmallFileSystem() {
    if (m_mounted) ::umount2(m_root.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  bool Mounted() const { return m_mounted; }
  const std::string& Error() const { return m_error; }
  const fs::path& Root() const { return m_root; }

  // Writes a filler file until the file system is full.
  void Fill() {
    std::ofstream out(m_root / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'f');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
  }
  void Free() { fs::remove(m_root / "filler"); }

 private:
  fs::path m_root;
  bool m_mounted = false;
  std::string m_error;
};

}  // namespace solvane::testing
