#include "client/StoreBrowser.h"

#include "api/MailApi.h"
#include "client/MailRestoreChoice.h"
#include "mail/QorWithMCService.h"
#include "session/Unit_LocalHelpers.h"
#include "tasks/EngineContext.h"
#include "tasks/Unit_Handler_TaskObjectList.h"

namespace solvane {

namespace {

api::TMailFolderRef FolderRef(const std::string& user, const std::string& kindName,
                              std::int64_t folderId, std::int64_t parentId) {
  return {user, kindName, folderId, parentId};
}

// Nothing to restore, or a store no restore reads from.
bool IsEmptyOrder(const TRestoreOrder& order) {
  if (order.TaskKind != kKindFileBackup && order.TaskKind != kKindFileSync &&
      order.TaskKind != kKindMailClient)
    return true;
  if (order.TaskKind == kKindMailClient)
    return order.Mail.WholeFolders.empty() && order.Mail.Messages.empty();
  return order.Objects.empty();
}

}  // namespace

TStoreBrowser::TStoreBrowser(IEngineContext& ctx, std::string viewUser)
    : m_ctx(ctx), m_viewUser(viewUser.empty() ? ctx.UserCode() : std::move(viewUser)) {}

TServiceResult<std::vector<TStoreEntry>> TStoreBrowser::BrowseFiles(int taskKind,
                                                                    const std::string& folder) {
  return api::BrowseFiles(m_ctx.Pool(), m_viewUser, taskKind, folder);
}

TServiceResult<std::vector<TStoreEntry>> TStoreBrowser::SearchFiles(TSeekRequest request) {
  request.UCode = m_viewUser;
  return api::SearchFiles(m_ctx.Pool(), request);
}

TServiceStatus TStoreBrowser::RemoveFile(int taskKind, const TStoreEntry& object) {
  return api::RemoveStoredObject(m_ctx.Pool(), m_viewUser, taskKind, object);
}

TServiceResult<std::vector<TStoreMailFolder>> TStoreBrowser::BrowseMailFolders(
    const std::string& kindName) {
  return api::BrowseMailFolders(m_ctx.Pool(), m_viewUser, kindName);
}

TServiceResult<std::vector<TStoreMailMessage>> TStoreBrowser::BrowseMailMessages(
    const std::string& kindName, std::int64_t folderId, std::int64_t parentId) {
  return api::BrowseMailMessages(m_ctx.Pool(), m_viewUser, kindName, folderId, parentId);
}

TServiceStatus TStoreBrowser::RemoveMailFolder(const std::string& kindName, std::int64_t folderId,
                                               std::int64_t parentId) {
  return api::RemoveStoredMailFolder(m_ctx.Pool(),
                                     FolderRef(m_viewUser, kindName, folderId, parentId));
}

TServiceStatus TStoreBrowser::RemoveMailMessage(const std::string& kindName, std::int64_t folderId,
                                                std::int64_t parentId, const TStoreEntry& file) {
  return api::RemoveStoredMailMessage(m_ctx.Pool(),
                                      FolderRef(m_viewUser, kindName, folderId, parentId),
                                      file.ObjectName, file.ObjectSize, file.ObjectDate);
}

TServiceResult<std::vector<TTrashEntry>> TStoreBrowser::BrowseBin(int taskKind) {
  return api::BrowseBin(m_ctx.Pool(), m_viewUser, taskKind);
}

TServiceStatus TStoreBrowser::PurgeFromBin(int taskKind, const TTrashEntry& entry) {
  return api::PurgeFromBin(m_ctx.Pool(), CallerOf(m_ctx), m_viewUser, taskKind, entry);
}

TServiceStatus TStoreBrowser::RestoreFromBin(int taskKind, const TTrashEntry& entry) {
  return api::RestoreFromBin(m_ctx.Pool(), CallerOf(m_ctx), m_viewUser, taskKind, entry);
}

TServiceResult<std::vector<TRunLogRow>> TStoreBrowser::Runs(std::uint32_t start,
                                                            std::uint32_t end) {
  return api::LogTaskLogSelect(m_ctx.Pool(), m_ctx.UserCode(), start, end);
}

TServiceResult<std::vector<std::string>> TStoreBrowser::RunFolders(std::int32_t taskId,
                                                                   std::uint32_t sessionId) {
  return api::LogTaskLogSelectFolder(m_ctx.Pool(), m_ctx.UserCode(), taskId, sessionId);
}

TServiceResult<std::vector<TRunLogObject>> TStoreBrowser::RunFiles(std::int32_t taskId,
                                                                   std::uint32_t sessionId,
                                                                   const std::string& folder) {
  return api::LogTaskLogSelectObject(m_ctx.Pool(), m_ctx.UserCode(), taskId, sessionId, folder);
}

TServiceResult<std::vector<TRunReport>> TStoreBrowser::RunReports(std::uint32_t start,
                                                                  std::uint32_t end) {
  return api::TaskSelectReport(m_ctx.Pool(), m_ctx.UserCode(), start, end);
}

TServiceResult<std::vector<TRunLogError>> TStoreBrowser::RunErrors(std::int32_t taskId,
                                                                   int taskKind,
                                                                   std::uint32_t sessionId) {
  return api::LogTaskLogSelectErrorObject(m_ctx.Pool(), m_ctx.UserCode(), taskId, taskKind,
                                          sessionId);
}

TRestoreStart TStoreBrowser::StartRestores(std::vector<TRestoreOrder> orders) {
  TRestoreStart start;
  std::vector<TRestoreOrder> resolved;
  for (TRestoreOrder& order : orders) {
    order.ViewUser = m_viewUser;
    if (order.TaskKind != kKindMailClient) {
      if (!IsEmptyOrder(order)) resolved.push_back(std::move(order));
      continue;
    }
    auto listFolders = [this](int kind) {
      return BrowseMailFolders(TQorMCService::GetKindName(kind));
    };
    for (TRestoreOrder& mail : ResolveMailOrder(std::move(order), listFolders, start.LeftOut))
      if (!IsEmptyOrder(mail)) resolved.push_back(std::move(mail));
  }
  if (resolved.empty()) {
    start.Refusal = TRestoreRefusal::Empty;
    return start;
  }
  // Every order checked first: either all start or none.
  for (const TRestoreOrder& order : resolved) {
    const TRestoreMade made = CreateRestoreTask(m_ctx, order);
    if (!made.Task) {
      start.Refusal = made.Refusal;
      start.Path = made.Path;
      return start;
    }
  }
  TTaskService tasks(m_ctx);
  for (const TRestoreOrder& order : resolved) {
    // Made again now, each right before it is added: every task gets its
    // own ID.
    const TRestoreMade made = CreateRestoreTask(m_ctx, order);
    if (!made.Task) {
      start.Started.push_back({TStartFailure::NoTaskID});
      continue;
    }
    start.Started.push_back(tasks.StartOneOff(made.Task));
  }
  return start;
}

TRestoreStart TStoreBrowser::RestoreFromRun(const TRunRestoreOrder& run) {
  std::vector<TLeftOut> leftOut;
  std::vector<TRunChoice> files;
  for (const TRunChoice& c : run.Ticked) {
    if (!c.IsFolder) {
      files.push_back(c);
      continue;
    }
    auto listed = RunFiles(run.TaskID, run.SessionID, c.Folder);
    if (!listed) {
      leftOut.push_back({TLeftOutReason::FolderNotListed, c.Folder, listed.status});
      continue;
    }
    for (const TRunLogObject& f : listed.value)
      files.push_back({c.Folder, false, f.ObjectName, f.ObjectSize, f.ObjectDate});
  }
  TRestoreOrder order;
  order.TaskKind = run.TaskKind;
  order.Target = run.Target;
  for (const TRunChoice& f : files) {
    if (run.TaskKind == kKindMailClient)
      order.MailFiles.push_back({f.Folder, f.Name});
    else
      order.Objects.push_back({JoinPath(ToSlashes(f.Folder), f.Name), false, f.Size, f.Date, -1});
  }
  TRestoreStart start = StartRestores({std::move(order)});
  start.LeftOut.insert(start.LeftOut.begin(), leftOut.begin(), leftOut.end());
  return start;
}

}  // namespace solvane
