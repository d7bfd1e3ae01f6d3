#pragma once
// Local files for the command-line client's end-to-end tests: whole files
// written and read back, random contents and the files of a folder tree.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace solvane::testing {

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// n bytes that no compression shortens, the same for the same seed.
inline std::string Random(std::size_t n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::string s(n + 8, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t v = gen();
    std::memcpy(&s[i], &v, 8);
  }
  s.resize(n);
  return s;
}

// Every regular file below root, relative path -> contents.
inline std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[std::filesystem::relative(e.path(), root).string()] = ReadFile(e.path());
  return files;
}

}  // namespace solvane::testing
