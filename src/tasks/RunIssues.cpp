#include "tasks/RunIssues.h"

namespace solvane {

const char* IssueWords(TFileIssue issue) {
  switch (issue) {
    case TFileIssue::kDiskFull:
      return "no space left on the device";
    case TFileIssue::kDamaged:
      return "stored copy damaged";
    case TFileIssue::kUnreachable:
      return "server unreachable";
    case TFileIssue::kExcluded:
      return "excluded by filter";
    case TFileIssue::kExistsLocally:
      return "exists locally, not overwritten";
    case TFileIssue::kFailed:
      break;
  }
  return "failed";
}

bool IsSkip(TFileIssue issue) {
  return issue == TFileIssue::kExcluded || issue == TFileIssue::kExistsLocally;
}

void TRunIssues::Add(TFileIssue issue, std::string path, bool isFolder, std::string reason) {
  std::lock_guard g(m_mutex);
  ++m_total;
  ++m_counts[static_cast<std::size_t>(issue)];
  if (m_kept.size() >= kKeptIssues) return;
  m_kept.push_back({m_total, issue, std::move(path), isFolder, std::move(reason)});
}

std::vector<TRunIssue> TRunIssues::Since(std::uint64_t after) const {
  std::lock_guard g(m_mutex);
  std::vector<TRunIssue> out;
  for (const TRunIssue& i : m_kept)
    if (i.Sequence > after) out.push_back(i);
  return out;
}

std::int64_t TRunIssues::Count(TFileIssue issue) const {
  std::lock_guard g(m_mutex);
  return m_counts[static_cast<std::size_t>(issue)];
}

std::int64_t TRunIssues::SkippedCount() const {
  return Count(TFileIssue::kExcluded) + Count(TFileIssue::kExistsLocally);
}

std::int64_t TRunIssues::FailedCount() const {
  std::lock_guard g(m_mutex);
  return static_cast<std::int64_t>(m_total) - m_counts[static_cast<std::size_t>(TFileIssue::kExcluded)] -
         m_counts[static_cast<std::size_t>(TFileIssue::kExistsLocally)];
}

std::uint64_t TRunIssues::Total() const {
  std::lock_guard g(m_mutex);
  return m_total;
}

void TRunIssues::Clear() {
  std::lock_guard g(m_mutex);
  m_kept.clear();
  m_total = 0;
  for (auto& c : m_counts) c = 0;
}

}  // namespace solvane
