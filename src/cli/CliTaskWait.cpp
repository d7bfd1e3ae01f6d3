#include "cli/CliTaskWait.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "cli/CliExitCodes.h"
#include "cli/CliRunOutput.h"
#include "client/StoreBrowser.h"
#include "client/TaskService.h"
#include "client/Unit_PublicInfo.h"
#include "platform/Terminal.h"
#include "session/Unit_LocalHelpers.h"
#include "tasks/TTaskObject_File.h"

namespace solvane::cli {

std::atomic<bool> g_interrupted{false};

namespace {

std::atomic<bool> g_stoppedByUser{false};

std::string Megabytes(std::int64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return buf;
}

// One progress line on stderr: files and bytes done of what is known so
// far, the rate, and the files the engines move now.
void PrintProgress(TTaskObject& task, std::chrono::steady_clock::time_point start, bool tty) {
  const auto& c = task.PostBag.Counters();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::int64_t done = c.BytesMoved.load();
  std::string line = "files " + std::to_string(c.FileDoneCount.load() + c.FileCheckedAndNoChangeCount.load()) +
                     "/" + std::to_string(c.TotalFileCount.load()) + " (" +
                     std::to_string(c.FileErrorCount.load()) + " failed), " + Megabytes(done) +
                     (task.TaskDirection == 1 ? " received, " : " sent, ") + Megabytes(seconds > 0 ? static_cast<std::int64_t>(done / seconds) : 0) +
                     "/s";
  std::string current;
  for (int i = 0; i < 5; ++i) {
    auto sc = task.ScreenContext(i);
    if (sc.CurrentObject.empty()) continue;
    current += (current.empty() ? "" : ", ") + FileNameOf(sc.CurrentObject) + " " +
               std::to_string(sc.Percent) + "%";
  }
  if (!current.empty()) line += "; now: " + current;
  if (task.IsWaitingForServer()) line += "; waiting for the server";
  if (tty)
    std::cerr << "\r\033[K" << line << std::flush;
  else
    std::cerr << line << "\n";
}

std::string RefusalText(const TRestoreStart& start) {
  switch (start.Refusal) {
    case TRestoreRefusal::Empty:
      return "nothing to restore";
    case TRestoreRefusal::TwoVersions:
      return "two chosen objects would be written to one local file (" + start.Path +
             "); choose one of them";
    case TRestoreRefusal::NotThisPlatform:
      return "the original place of " + start.Path + " is no path on this machine; give --to";
    case TRestoreRefusal::NoTaskID:
    case TRestoreRefusal::None:
      break;
  }
  return "the clock gives no task ID";
}

std::string LeftOutText(const TLeftOut& left) {
  switch (left.Reason) {
    case TLeftOutReason::FolderNotListed:
      return "the folder " + left.Name + " could not be listed (" + left.Status.Describe() + ")";
    case TLeftOutReason::MailNameUnreadable:
      return left.Name + " is no message file of the mail store";
    case TLeftOutReason::MailClientNotListed:
      break;
  }
  return "the " + left.Name + " folders could not be listed (" + left.Status.Describe() + ")";
}

}  // namespace

void PrintSummary(TTaskObject& task) { std::cerr << SummaryLine(task) << "\n"; }

int WaitForEnd(TPublicInfo& info, const TTaskObjectPtr& task) {
  const bool tty = IsErrorTerminal();
  TRunOutput output(std::cerr, std::cout);
  auto start = std::chrono::steady_clock::now();
  auto lastPrint = start - std::chrono::hours(1);
  const auto printEvery = tty ? std::chrono::milliseconds(250) : std::chrono::seconds(2);
  bool wasWaiting = false;
  for (;;) {
    bool ended = task->IsTemporary
                     ? !TTaskService(info).FindTask(task->TaskID)
                     : task->State() == kStateTerminated && info.CurrentTask() != task;
    if (ended) break;
    if (g_interrupted) {
      std::cerr << (tty ? "\n" : "") << "stopping the task...\n";
      TTaskService(info).StopTask(task->TaskID);
      g_interrupted = false;
      g_stoppedByUser = true;
    }
    const bool listed = output.WriteNewIssues(*task, tty);
    // A wait for the server that begins or ends is shown at once.
    const bool waiting = task->IsWaitingForServer();
    const bool waitChanged = waiting != wasWaiting;
    wasWaiting = waiting;
    if (listed || waitChanged || std::chrono::steady_clock::now() - lastPrint >= printEvery) {
      PrintProgress(*task, start, tty);
      output.WriteProgress(
          *task, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      lastPrint = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  PrintProgress(*task, start, tty);
  if (tty) std::cerr << "\n";
  const bool stopped = g_stoppedByUser.load();
  const int status = RunExitStatus(*task, stopped);
  output.WriteSummary(*task, stopped, status);
  if (stopped) std::cerr << "the task was stopped before its end\n";
  return status;
}

int StartAndWait(TPublicInfo& info, const TTaskObjectPtr& task) {
  const TStartResult started = TTaskService(info).StartOneOff(task);
  if (!started.Ok()) {
    std::cerr << "error: the task could not be started\n";
    return 1;
  }
  return WaitForEnd(info, task);
}

int RestoreAndWait(TPublicInfo& info, TRestoreOrder order) {
  const TRestoreStart start = TStoreBrowser(info).StartRestores({std::move(order)});
  for (const TLeftOut& left : start.LeftOut)
    std::cerr << "warning: left out: " << LeftOutText(left) << "\n";
  if (start.Refused()) {
    std::cerr << "error: " << RefusalText(start) << "\n";
    return kExitUsage;
  }
  int status = kExitOk;
  for (const TStartResult& started : start.Started) {
    if (!started.Ok()) {
      std::cerr << "error: the task could not be started\n";
      status = kExitFailed;
      continue;
    }
    const int ended = WaitForEnd(info, started.Task);
    if (ended != kExitOk) status = ended;
  }
  return status;
}

}  // namespace solvane::cli
