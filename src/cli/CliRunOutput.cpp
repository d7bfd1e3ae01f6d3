#include "cli/CliRunOutput.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "cli/CliExitCodes.h"

namespace solvane::cli {

namespace {

bool g_json = false;

// The run's counters in report order, then the ones of this client: files
// left out by a filter or policy and files a restore did not overwrite.
std::vector<std::pair<std::string, std::int64_t>> CountersOf(TTaskObject& task) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (const auto& [name, value] : task.PostBag.Counters().InOrder()) out.emplace_back(name, value);
  out.emplace_back("FileFilteredCount", task.RunIssues.Count(TFileIssue::kExcluded));
  out.emplace_back("FileSkippedCount", task.RunIssues.Count(TFileIssue::kExistsLocally));
  return out;
}

// "failed" or "skipped", then the path and why: the stable words, or for a
// failure of no named kind the system's own reason.
std::string IssueLine(const TRunIssue& i) {
  std::string why = i.Issue == TFileIssue::kFailed ? i.Reason : IssueWords(i.Issue);
  if (i.Issue != TFileIssue::kFailed && !i.Reason.empty()) why += " (" + i.Reason + ")";
  return std::string(IsSkip(i.Issue) ? "skipped" : "failed") + ": " + i.Path +
         (i.IsFolder ? "/" : "") + ": " + why;
}

const char* IssueKey(TFileIssue issue) {
  switch (issue) {
    case TFileIssue::kDiskFull:
      return "disk_full";
    case TFileIssue::kDamaged:
      return "damaged";
    case TFileIssue::kUnreachable:
      return "unreachable";
    case TFileIssue::kExcluded:
      return "excluded";
    case TFileIssue::kExistsLocally:
      return "exists_locally";
    case TFileIssue::kFailed:
      break;
  }
  return "failed";
}

std::string IssueJson(const TRunIssue& i) {
  return std::string("{\"event\":") + (IsSkip(i.Issue) ? "\"skipped\"" : "\"failed\"") +
         ",\"path\":" + JsonString(i.Path) + ",\"folder\":" + (i.IsFolder ? "true" : "false") +
         ",\"issue\":\"" + IssueKey(i.Issue) + "\",\"reason\":" +
         JsonString(i.Issue == TFileIssue::kFailed ? std::string("failed") : IssueWords(i.Issue)) +
         ",\"detail\":" + JsonString(i.Reason) + "}";
}

}  // namespace

void SetJsonOutput(bool on) { g_json = on; }
bool JsonOutput() { return g_json; }

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;  // UTF-8 passes as it is
        }
    }
  }
  return out + "\"";
}

bool TRunOutput::WriteNewIssues(TTaskObject& task, bool terminal) {
  bool wroteText = false;
  for (const TRunIssue& i : task.RunIssues.Since(m_seen)) {
    m_seen = i.Sequence;
    if (g_json) {
      m_json << IssueJson(i) << "\n";
    } else if (m_listed < kListedIssues) {
      if (terminal && !wroteText) m_text << "\r\033[K";
      m_text << IssueLine(i) << "\n";
      ++m_listed;
      wroteText = true;
    }
  }
  if (g_json) m_json.flush();
  return wroteText;
}

void TRunOutput::WriteProgress(TTaskObject& task, double seconds) {
  if (!g_json) return;
  std::string line = "{\"event\":\"progress\",\"seconds\":" + std::to_string(seconds);
  for (const auto& [name, value] : CountersOf(task))
    line += ",\"" + name + "\":" + std::to_string(value);
  line += ",\"BytesMoved\":" + std::to_string(task.PostBag.Counters().BytesMoved.load());
  line += std::string(",\"waiting\":") + (task.IsWaitingForServer() ? "true" : "false") + "}";
  m_json << line << "\n" << std::flush;
}

void TRunOutput::WriteSummary(TTaskObject& task, bool stopped, int status) {
  WriteNewIssues(task);
  const std::uint64_t total = task.RunIssues.Total();
  if (g_json) {
    std::string line = "{\"event\":\"summary\"";
    for (const auto& [name, value] : CountersOf(task))
      line += ",\"" + name + "\":" + std::to_string(value);
    line +=
        ",\"issuesNotListed\":" + std::to_string(total - std::min<std::uint64_t>(total, m_seen));
    line += std::string(",\"stopped\":") + (stopped ? "true" : "false") +
            ",\"exitStatus\":" + std::to_string(status) + "}";
    m_json << line << "\n" << std::flush;
  } else if (total > m_listed) {
    m_text << "... and " << (total - m_listed)
           << " more files failed or were skipped (not listed)\n";
  }
  m_text << SummaryLine(task) << "\n";
}

std::string SummaryLine(TTaskObject& task) {
  std::string line = "summary:";
  for (const auto& [name, value] : CountersOf(task))
    line += " " + name + "=" + std::to_string(value);
  return line;
}

int RunExitStatus(TTaskObject& task, bool stopped) {
  if (stopped) return kExitFailed;
  const std::int64_t failed = task.PostBag.Counters().FileErrorCount.load();
  if (failed == 0 && task.RunIssues.FailedCount() == 0) return kExitOk;
  const std::int64_t unreachable = task.RunIssues.Count(TFileIssue::kUnreachable);
  if (unreachable > 0 && unreachable == task.RunIssues.FailedCount()) return kExitUnreachable;
  return kExitFailed;
}

}  // namespace solvane::cli
