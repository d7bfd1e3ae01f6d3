#include "client/TaskService.h"

#include <thread>

#include "client/FileTaskSaving.h"
#include "tasks/EngineContext.h"
#include "tasks/TTaskObject_File.h"
#include "tasks/Unit_Handler_TaskObjectList.h"

namespace solvane {

namespace {

constexpr const char* kTemporaryName = "临时任务";

// The content into a record not yet shared with the engine, or under its
// lock.
void FillContent(TTaskObject& task, const TTaskContent& content) {
  auto lock = task.Lock();
  if (content.Kind == kKindMailClient) {
    task.MCInfo.MCKind = content.Mail.Kind;
    task.MCInfo.MCFolders = content.Mail.Folders;
    return;
  }
  task.FileObjects.Items = content.Files;
  task.FilterInfo = content.Filter;
}

void FillSettings(TTaskObject& task, const TTaskSettings& settings) {
  auto lock = task.Lock();
  task.TaskName = settings.Name;
  task.Comment = settings.Comment;
  task.BackupMode = task.TaskKind == kKindFileBackup && settings.BackupMode;
  task.ScheduleInfo = settings.Schedule;
}

bool IsActive(const TTaskObject& task) {
  const std::uint8_t state = task.State();
  return state == kStateWaiting || state == kStateRunning || state == kStatePaused;
}

}  // namespace

TStartResult TTaskService::StartOneOff(const TTaskContent& content) {
  if (content.Empty()) return {TStartFailure::Empty};
  const DateTime now = m_ctx.Now();
  const std::int32_t taskId = m_ctx.Tasks().NewTaskID(now);
  TTaskObjectPtr task = taskId < 0 ? nullptr : CreateTaskObject(content.Kind, 0, m_ctx.UserCode());
  if (!task) return {TStartFailure::NoTaskID};
  task->TaskID = taskId;
  task->IsTemporary = true;
  task->CreateDate = now;
  task->TaskName = kTemporaryName + std::to_string(taskId);
  FillContent(*task, content);
  return StartOneOff(task);
}

TStartResult TTaskService::StartOneOff(const TTaskObjectPtr& task) {
  if (!task || task->TaskID < 0) return {TStartFailure::NoTaskID};
  const std::int32_t taskId = task->TaskID;
  m_ctx.Tasks().Add(task);
  if (!m_ctx.Tasks().RequestStart(taskId, false, m_ctx.Now())) {
    m_ctx.Tasks().Remove(task.get());
    return {TStartFailure::Refused, taskId};
  }
  return {TStartFailure::None, taskId, task};
}

TSaveResult TTaskService::SaveNewTask(const TTaskSettings& settings, const TTaskContent& content) {
  TSaveResult result;
  if (content.Empty()) {
    result.FailedStep = TSaveStep::Empty;
    return result;
  }
  const std::int32_t taskId = m_ctx.Tasks().NewTaskID(m_ctx.Now());
  TTaskObjectPtr task = taskId < 0 ? nullptr : CreateTaskObject(content.Kind, 0, m_ctx.UserCode());
  if (!task) {
    result.FailedStep = TSaveStep::NoTaskID;
    return result;
  }
  result.TaskID = taskId;
  task->TaskID = taskId;
  task->IsTemporary = false;
  task->CreateDate = m_ctx.Now();
  FillSettings(*task, settings);
  // The record is whole before the list (and so the dispatcher) sees it.
  FillContent(*task, content);
  if (auto s = InsertTaskOnServer(m_ctx, *task); !s) {
    result.FailedStep = TSaveStep::Definition;
    result.Status = std::move(s);
    return result;
  }
  TSaveStep failed = TSaveStep::None;
  TServiceStatus sent = SendTaskContent(m_ctx, *task, failed, true);
  if (!sent) {
    result.FailedStep = failed;
    result.Status = std::move(sent);
    // Half made: off the server again, and never in the list.
    result.LeftOnServer = !api::TaskRemove(m_ctx.Pool(), CallerOf(m_ctx), taskId);
    return result;
  }
  m_ctx.Tasks().Add(task);
  return result;
}

TSaveResult TTaskService::UpdateTask(std::int32_t taskId, const TTaskSettings& settings,
                                     const TTaskContent& content) {
  TSaveResult result;
  result.TaskID = taskId;
  const TTaskObjectPtr task = m_ctx.Tasks().FindTask(taskId);
  if (!task) {
    result.FailedStep = TSaveStep::NotFound;
    return result;
  }
  if (content.Empty()) {
    result.FailedStep = TSaveStep::Empty;
    return result;
  }
  TTaskObjectPtr draft = CreateTaskObject(task->TaskKind, 0, m_ctx.UserCode());
  if (!draft) {
    result.FailedStep = TSaveStep::NotFound;
    return result;
  }
  draft->TaskID = taskId;
  FillSettings(*draft, settings);
  FillContent(*draft, content);
  if (auto s = UpdateTaskOnServer(m_ctx, *draft); !s) {
    result.FailedStep = TSaveStep::Definition;
    result.Status = std::move(s);
    return result;
  }
  {
    auto lock = task->Lock();
    task->TaskName = draft->TaskName;
    task->Comment = draft->Comment;
    task->BackupMode = draft->BackupMode;
    task->ScheduleInfo = draft->ScheduleInfo;
  }
  TSaveStep failed = TSaveStep::None;
  result.Status = SendTaskContent(m_ctx, *draft, failed, false);
  result.FailedStep = failed;
  TakeSentContent(*task, *draft, failed);
  return result;
}

TRemoveResult TTaskService::RemoveTask(std::int32_t taskId, std::chrono::milliseconds stopLimit) {
  TRemoveResult result;
  const TTaskObjectPtr task = m_ctx.Tasks().FindTask(taskId);
  if (!task) {
    result.Failure = TRemoveFailure::NotFound;
    return result;
  }
  if (task->IsSystemDefault) {
    result.Failure = TRemoveFailure::SystemDefault;
    return result;
  }
  if (m_ctx.CurrentTask() == task) {
    result.Failure = TRemoveFailure::Running;
    return result;
  }
  if (auto s = api::TaskRemove(m_ctx.Pool(), CallerOf(m_ctx), taskId); !s) {
    result.Failure = TRemoveFailure::Server;
    result.Status = std::move(s);
    return result;
  }
  // Out of the list first: the dispatcher starts only tasks of the list.
  m_ctx.Tasks().Remove(task.get());
  // It may have started while the server answered: stop that run, and say
  // so, before the task counts as removed.
  if (m_ctx.CurrentTask() != task && !IsActive(*task)) return result;
  result.StoppedRun = true;
  task->RequestStop(false);
  const auto deadline = std::chrono::steady_clock::now() + stopLimit;
  while (m_ctx.CurrentTask() == task) {
    if (std::chrono::steady_clock::now() >= deadline) {
      result.Failure = TRemoveFailure::StillRunning;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return result;
}

TStartResult TTaskService::StartTask(std::int32_t taskId) {
  const TTaskObjectPtr task = m_ctx.Tasks().FindTask(taskId);
  if (!task) return {TStartFailure::NotFound, taskId};
  if (!m_ctx.Tasks().RequestStart(taskId, false, m_ctx.Now()))
    return {TStartFailure::Refused, taskId};
  return {TStartFailure::None, taskId, task};
}

bool TTaskService::StopTask(std::int32_t taskId) {
  return m_ctx.Tasks().RequestStop(taskId, false);
}

bool TTaskService::PauseTask(std::int32_t taskId) { return m_ctx.Tasks().Pause(taskId, false); }

bool TTaskService::ResumeTask(std::int32_t taskId) {
  const TTaskObjectPtr task = m_ctx.Tasks().FindTask(taskId);
  return task && m_ctx.Tasks().Resume(taskId, false, task == m_ctx.CurrentTask());
}

std::vector<TTaskObjectPtr> TTaskService::Tasks() const { return m_ctx.Tasks().Snapshot(); }

TTaskObjectPtr TTaskService::FindTask(std::int32_t taskId) const {
  return m_ctx.Tasks().FindTask(taskId);
}

TTaskObjectPtr TTaskService::CurrentTask() const { return m_ctx.CurrentTask(); }

bool TTaskService::ReloadTasks() { return m_ctx.Tasks().ReloadWhenIdle(m_ctx); }

}  // namespace solvane
