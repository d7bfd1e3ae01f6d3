#pragma once
// What the command line says of a run beyond its progress: every file the
// run failed or left out, with why, and the summary. As text on stderr (the
// first kListedIssues files, then how many more) or, with --json, as one
// JSON object per line on stdout for scripts and monitoring.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tasks/Unit_Handler_Define.h"

namespace solvane::cli {

// Chosen once from the command line (--json).
void SetJsonOutput(bool on);
bool JsonOutput();

// A JSON string literal of UTF-8 text (quotes included).
std::string JsonString(const std::string& text);

class TRunOutput {
 public:
  static constexpr std::uint64_t kListedIssues = 50;

  explicit TRunOutput(std::ostream& text, std::ostream& json) : m_text(text), m_json(json) {}

  // Writes the issues the run noted since the last call; on a terminal the
  // first line clears the progress line it interrupts. Returns whether a
  // line was written as text (the progress line must be drawn anew).
  bool WriteNewIssues(TTaskObject& task, bool terminal = false);
  // A progress event (JSON only); "waiting" is true while the run waits
  // for a server it lost.
  void WriteProgress(TTaskObject& task, double seconds);
  // The counters of the run, the issues that were not listed, and how it
  // ended (status: the exit status the command returns).
  void WriteSummary(TTaskObject& task, bool stopped, int status);

 private:
  std::ostream& m_text;
  std::ostream& m_json;
  std::uint64_t m_seen = 0;    // the last issue written
  std::uint64_t m_listed = 0;  // issues written as text
};

// The exit status of a run that ended: 0 when nothing failed (files left
// out on purpose are named, not failures), 3 when every failure was that
// the server could not be reached, else 1 (and 1 when it was stopped).
int RunExitStatus(TTaskObject& task, bool stopped);

// The counters of the run as "name=value" pairs after "summary:".
std::string SummaryLine(TTaskObject& task);

}  // namespace solvane::cli
