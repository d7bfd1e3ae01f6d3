#pragma once
// Saving a named file task on the server from its task record: the
// definition ("TTask.Insert" for a new task, "TTask.Update" for a changed
// one), then the content of a file backup or folder sync task (objects,
// patterns, extended filter). The record is read under its lock; each call
// leases a free connection of its own. Every function stops at the first
// call that fails and returns its status.

#include "api/ApiCall.h"
#include "client/TaskService.h"
#include "tasks/Unit_Handler_Define.h"

namespace solvane {

class IEngineContext;

// "TTask.Insert" of task's name, remark, backup-set option and schedule
// (all fields, whether the schedule is on or not), for the signed-in user.
api::TApiStatus InsertTaskOnServer(IEngineContext& info, const TTaskObject& task);
// "TTask.Update" of the same; "BackupMode" travels for file backups only.
api::TApiStatus UpdateTaskOnServer(IEngineContext& info, const TTaskObject& task);
// The steps of SendFileTaskContent, for the caller's message on failure.
enum class TFileTaskStep { Objects, Filter, FilterEx };

// "TTask.SetFileObject", "TTask.SetFileObject_Filter" (no pattern at all
// travels as the "-1" placeholder, so the server forgets older patterns),
// "TTask.SetFileObject_FilterEx". A new folder sync sends its one folder in
// the creation shape (with "UCode", without "ObjectKind"); a changed one in
// the shape of every other object record (with "ObjectKind", without
// "UCode"). On failure failedStep (when given) names the step that failed.
api::TApiStatus SendFileTaskContent(IEngineContext& info, const TTaskObject& task,
                                    TFileTaskStep* failedStep = nullptr, bool isNew = true);

// The content of any named task: SendFileTaskContent's calls for a file
// backup or folder sync, the mail selection ("TTask.SetMCObject", then
// "TTask.SetMCObject_Message" for messages chosen singly) for a mail task.
// On failure failedStep names the step; None on success.
api::TApiStatus SendTaskContent(IEngineContext& info, const TTaskObject& task,
                                TSaveStep& failedStep, bool isNew);

// After SendTaskContent of draft failed at failedStep (None: it did not
// fail): task takes the parts the server took. The objects go first, the
// patterns second, the extended filter last.
void TakeSentContent(TTaskObject& task, const TTaskObject& draft, TSaveStep failedStep);

}  // namespace solvane
