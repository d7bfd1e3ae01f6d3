#pragma once
// Running a task from the command line: start, progress on stderr, the
// summary, and Ctrl-C stopping the task.

#include <atomic>

#include "client/RestoreTask.h"
#include "tasks/Unit_Handler_Define.h"

namespace solvane {
class TPublicInfo;
}

namespace solvane::cli {

// Set by SIGINT and SIGTERM.
extern std::atomic<bool> g_interrupted;

// Adds the one-off task to the task list, starts it and waits for its end
// with progress on stderr; the run's exit status (RunExitStatus).
int StartAndWait(TPublicInfo& info, const TTaskObjectPtr& task);

// Starts the restore of order through the store browser (the checks the
// screens' restores pass), names what it could not include, and waits for
// its end; a refused order is an error message and kExitUsage.
int RestoreAndWait(TPublicInfo& info, TRestoreOrder order);

// Waits for the task's run to end (a one-off task leaves the task list; a
// named task is terminated and no longer current), naming every file it
// failed or left out; the run's exit status (RunExitStatus).
int WaitForEnd(TPublicInfo& info, const TTaskObjectPtr& task);

// The counters of the task's run on one line of stderr.
void PrintSummary(TTaskObject& task);

}  // namespace solvane::cli
