#include "client/FileTaskSaving.h"

#include <algorithm>

#include "api/TaskApi.h"
#include "client/MailSelection.h"
#include "session/Unit_LocalHelpers.h"
#include "tasks/EngineContext.h"
#include "tasks/TaskLocalPaths.h"

namespace solvane {

namespace {

api::TTaskDefinition DefinitionOf(IEngineContext& info, const TTaskObject& task) {
  api::TTaskDefinition d;
  d.UCode = info.UserCode();
  auto lock = task.Lock();
  d.TaskID = task.TaskID;
  d.Kind = task.TaskKind;
  d.Name = task.TaskName;
  d.Comment = task.Comment;
  d.BackupMode = task.BackupMode;
  d.Schedule = task.ScheduleInfo;
  return d;
}

// Include lines first, then exclude lines, in the order typed.
std::vector<api::TFilterPattern> PatternsOf(const TTaskFilterInfo& f) {
  std::vector<api::TFilterPattern> patterns;
  for (const std::string& line : f.IncludeList) patterns.push_back({ToSlashes(line), true});
  for (const std::string& line : f.ExcludeList) patterns.push_back({ToSlashes(line), false});
  return patterns;
}

}  // namespace

api::TApiStatus InsertTaskOnServer(IEngineContext& info, const TTaskObject& task) {
  const api::TTaskDefinition d = DefinitionOf(info, task);
  return api::TaskInsert(info.Pool(), CallerOf(info), d);
}

api::TApiStatus UpdateTaskOnServer(IEngineContext& info, const TTaskObject& task) {
  const api::TTaskDefinition d = DefinitionOf(info, task);
  return api::TaskUpdate(info.Pool(), CallerOf(info), d);
}

api::TApiStatus SendFileTaskContent(IEngineContext& info, const TTaskObject& task,
                                    TFileTaskStep* failedStep, bool isNew) {
  std::int32_t taskId = -1;
  bool isSync = false;
  std::vector<api::TTaskFileObjectRecord> objects;
  std::vector<api::TFilterPattern> patterns;
  api::TTaskFilterEx filterEx;
  {
    auto lock = task.Lock();
    taskId = task.TaskID;
    isSync = task.TaskKind == kKindFileSync;
    for (const TTaskFileObject& o : task.FileObjects.Items) {
      objects.push_back({ToServerSeparators(o.ObjectName), o.ObjectKind == 1});
      if (isSync) break;  // a sync task mirrors one folder
    }
    patterns = PatternsOf(task.FilterInfo);
    filterEx = task.FilterInfo;
  }
  const api::TCaller from = CallerOf(info);
  const std::string user = info.UserCode();
  auto failed = [&](TFileTaskStep step, api::TApiStatus s) {
    if (failedStep) *failedStep = step;
    return s;
  };
  const bool creationShape = isSync && isNew;
  if (auto s = api::TaskSetFileObject(info.Pool(), from, user, taskId, objects, creationShape); !s)
    return failed(TFileTaskStep::Objects, std::move(s));
  if (auto s = api::TaskSetFileObjectFilter(info.Pool(), from, user, taskId, patterns); !s)
    return failed(TFileTaskStep::Filter, std::move(s));
  if (auto s = api::TaskSetFileObjectFilterEx(info.Pool(), from, user, taskId, filterEx); !s)
    return failed(TFileTaskStep::FilterEx, std::move(s));
  return api::TApiStatus::Success();
}

namespace {

TSaveStep StepOf(TFileTaskStep step) {
  switch (step) {
    case TFileTaskStep::Objects:
      return TSaveStep::Objects;
    case TFileTaskStep::Filter:
      return TSaveStep::Filter;
    case TFileTaskStep::FilterEx:
      break;
  }
  return TSaveStep::FilterEx;
}

}  // namespace

api::TApiStatus SendTaskContent(IEngineContext& info, const TTaskObject& task,
                                TSaveStep& failedStep, bool isNew) {
  failedStep = TSaveStep::None;
  if (task.TaskKind == kKindMailClient) {
    TMailSelection selection;
    std::int32_t taskId = -1;
    {
      auto lock = task.Lock();
      taskId = task.TaskID;
      selection.Kind = task.MCInfo.MCKind;
      selection.Folders = task.MCInfo.MCFolders;
    }
    api::TApiStatus sent = SendMailSelectionRecords(info, taskId, selection);
    if (!sent) failedStep = TSaveStep::MailSelection;
    return sent;
  }
  TFileTaskStep step = TFileTaskStep::Objects;
  api::TApiStatus sent = SendFileTaskContent(info, task, &step, isNew);
  if (!sent) failedStep = StepOf(step);
  return sent;
}

void TakeSentContent(TTaskObject& task, const TTaskObject& draft, TSaveStep failedStep) {
  const bool sent = failedStep == TSaveStep::None;
  auto draftLock = draft.Lock();
  auto lock = task.Lock();
  if (task.TaskKind == kKindMailClient) {
    if (sent) task.MCInfo = draft.MCInfo;
    return;
  }
  if (sent || failedStep == TSaveStep::Filter || failedStep == TSaveStep::FilterEx)
    task.FileObjects = draft.FileObjects;
  if (sent || failedStep == TSaveStep::FilterEx) {
    task.FilterInfo.IncludeList = draft.FilterInfo.IncludeList;
    task.FilterInfo.ExcludeList = draft.FilterInfo.ExcludeList;
  }
  if (sent) task.FilterInfo = draft.FilterInfo;
}

}  // namespace solvane
