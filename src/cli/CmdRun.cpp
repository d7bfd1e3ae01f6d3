// run TASKID: a named task started at once.

#include <cstdlib>
#include <iostream>

#include "cli/CliCommandTable.h"
#include "cli/CliTaskWait.h"
#include "client/TaskService.h"
#include "client/Unit_PublicInfo.h"

namespace solvane::cli {

int RunNamedTask(TPublicInfo& info, const TCliOptions& o) {
  char* end = nullptr;
  long id = std::strtol(o.args[0].c_str(), &end, 10);
  const bool isNumber = end && *end == '\0' && !o.args[0].empty();
  const TStartResult started = isNumber
                                   ? TTaskService(info).StartTask(static_cast<std::int32_t>(id))
                                   : TStartResult{TStartFailure::NotFound};
  if (started.Failure == TStartFailure::NotFound) {
    std::cerr << "error: no task " << o.args[0] << " (see: solvane-cli tasks)\n";
    return kExitUsage;
  }
  if (!started.Ok()) {
    std::cerr << "error: task " << o.args[0] << " is already waiting or running\n";
    return kExitFailed;
  }
  return WaitForEnd(info, started.Task);
}

}  // namespace solvane::cli
