#pragma once
// What a run could not do, file by file: the files that failed and the
// files and folders it left out on purpose (a filter, a local copy it must
// not overwrite). A run that reports itself done names every one of them,
// so nothing is skipped without a word.
//
// Thread safety: every operation takes the list's own lock; the stages, the
// engines, the dispatcher and the screens or the CLI may call them at once.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace solvane {

// Why a file was not done. The words (IssueWords) are stable: scripts match
// them in the CLI's output.
enum class TFileIssue : std::uint8_t {
  kFailed,         // a failure of another kind; the reason says which
  kDiskFull,       // "no space left on the device"
  kDamaged,        // "stored copy damaged"
  kUnreachable,    // "server unreachable"
  kExcluded,       // skipped: "excluded by filter"
  kExistsLocally,  // skipped: "exists locally, not overwritten"
};

// The stable English words of an issue ("failed" for kFailed).
const char* IssueWords(TFileIssue issue);
// The reason shown to the user for a file a restore left because it exists
// locally and may not be overwritten.
inline constexpr char kExistsLocallyText[] = "本地已存在，未覆盖";
// Whether the issue is a skip (on purpose) rather than a failure.
bool IsSkip(TFileIssue issue);

struct TRunIssue {
  std::uint64_t Sequence = 0;  // 1, 2, ... in the order they happened
  TFileIssue Issue = TFileIssue::kFailed;
  std::string Path;    // local path, or server path of a restore
  bool IsFolder = false;
  std::string Reason;  // the system's own text (Chinese), for notes and reports
};

class TRunIssues {
 public:
  // Issues beyond this many are counted but not kept.
  static constexpr std::size_t kKeptIssues = 10000;

  void Add(TFileIssue issue, std::string path, bool isFolder, std::string reason);
  // The kept issues whose Sequence is greater than `after`.
  std::vector<TRunIssue> Since(std::uint64_t after) const;
  // How many of that kind happened (kept or not).
  std::int64_t Count(TFileIssue issue) const;
  std::int64_t SkippedCount() const;  // all skips
  std::int64_t FailedCount() const;   // all failures
  std::uint64_t Total() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::vector<TRunIssue> m_kept;
  std::uint64_t m_total = 0;
  std::int64_t m_counts[6] = {};
};

}  // namespace solvane
