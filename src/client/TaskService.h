#pragma once
// The task operations of the screens and the CLI: one-off runs, named tasks
// made, changed and removed on the server with the task list following, and
// the run controls. A screen never assembles a task, a frame or a roll-back
// of its own.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "client/MailSelection.h"
#include "client/ServiceTypes.h"
#include "tasks/Unit_Handler_Define.h"

namespace solvane {

// What a task works on: the files and filter of a file backup or folder sync
// (a sync mirrors its first folder only), or the mail selection of a mail
// backup.
struct TTaskContent {
  int Kind = kKindFileBackup;  // kKindFileBackup, kKindFileSync, kKindMailClient
  std::vector<TTaskFileObject> Files;
  TTaskFilterInfo Filter;
  TMailSelection Mail;
  bool Empty() const { return Kind == kKindMailClient ? Mail.Empty() : Files.empty(); }
};

// A named task's own fields, as the task setting dialog and the property
// dialogs edit them.
struct TTaskSettings {
  std::string Name;
  std::string Comment;      // lines separated by CR LF
  bool BackupMode = false;  // file backups only
  TTaskSchedule Schedule;
};

enum class TStartFailure {
  None,
  Empty,     // nothing chosen
  NoTaskID,  // the clock gives no task ID
  NotFound,  // no such task in the list
  Refused,   // the list refused the start: already waiting or running
};

struct TStartResult {
  TStartFailure Failure = TStartFailure::None;
  std::int32_t TaskID = -1;
  TTaskObjectPtr Task;  // the task started
  bool Ok() const { return Failure == TStartFailure::None; }
};

// The step of saving a named task that failed.
enum class TSaveStep {
  None,
  Empty,          // nothing chosen
  NoTaskID,       // the clock gives no task ID
  NotFound,       // UpdateTask: no such task in the list
  Definition,     // "TTask.Insert" / "TTask.Update"
  Objects,        // "TTask.SetFileObject"
  Filter,         // "TTask.SetFileObject_Filter"
  FilterEx,       // "TTask.SetFileObject_FilterEx"
  MailSelection,  // "TTask.SetMCObject" / "TTask.SetMCObject_Message"
};

struct TSaveResult {
  TSaveStep FailedStep = TSaveStep::None;
  TServiceStatus Status;  // the failed call's status
  std::int32_t TaskID = -1;
  // SaveNewTask after a failed step: the half-made task could not be
  // removed from the server again (it is out of the task list; the user
  // removes it from the server's list by hand).
  bool LeftOnServer = false;
  bool Ok() const { return FailedStep == TSaveStep::None; }
};

enum class TRemoveFailure {
  None,
  NotFound,       // no such task in the list
  SystemDefault,  // an administrator's default task
  Running,        // the current task: stop it first
  Server,         // "TTask.Remove" failed (Status says why)
  StillRunning,   // the dispatcher started it meanwhile and it did not stop
};

struct TRemoveResult {
  TRemoveFailure Failure = TRemoveFailure::None;
  TServiceStatus Status;
  // The dispatcher started the task while "TTask.Remove" was on its way:
  // it was stopped before it left the list.
  bool StoppedRun = false;
  bool Ok() const { return Failure == TRemoveFailure::None; }
};

class TTaskService {
 public:
  explicit TTaskService(IEngineContext& ctx) : m_ctx(ctx) {}

  // A temporary task of content ("临时任务" + its ID), added to the task
  // list and started by hand; out of the list again when the start is
  // refused.
  TStartResult StartOneOff(const TTaskContent& content);
  // A one-off task already made (the CLI's makers, share transfers,
  // restores): added to the list and started.
  TStartResult StartOneOff(const TTaskObjectPtr& task);

  // A named task made on the server: definition, then content, then into
  // the task list (the content is in the record before the list, and so
  // the dispatcher, sees it). On a failed step the task is removed from the
  // server again and never joins the list.
  TSaveResult SaveNewTask(const TTaskSettings& settings, const TTaskContent& content);
  // Changes task taskId on the server; the list's record takes each part
  // the server took (a part the server refused stays as it was, so the
  // task never runs with settings the server lacks).
  TSaveResult UpdateTask(std::int32_t taskId, const TTaskSettings& settings,
                         const TTaskContent& content);
  // "TTask.Remove" and out of the list. The current task is refused; the
  // check is made again after the server answered: a task the dispatcher
  // started meanwhile is stopped (waiting at most stopLimit) before it
  // leaves the list, and StillRunning is told when it did not stop.
  TRemoveResult RemoveTask(std::int32_t taskId,
                           std::chrono::milliseconds stopLimit = std::chrono::seconds(30));

  // A named task started by hand.
  TStartResult StartTask(std::int32_t taskId);
  bool StopTask(std::int32_t taskId);
  bool PauseTask(std::int32_t taskId);
  bool ResumeTask(std::int32_t taskId);

  // The task list (a snapshot) and one task.
  std::vector<TTaskObjectPtr> Tasks() const;
  TTaskObjectPtr FindTask(std::int32_t taskId) const;
  TTaskObjectPtr CurrentTask() const;
  // Reloads the list from the server while no task runs; false otherwise.
  bool ReloadTasks();

 private:
  IEngineContext& m_ctx;
};

}  // namespace solvane
