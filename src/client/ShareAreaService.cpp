#include "client/ShareAreaService.h"

#include "session/Unit_LocalHelpers.h"
#include "tasks/EngineContext.h"
#include "tasks/Unit_Handler_TaskObjectList.h"

namespace solvane {

namespace {

// What a share call's status means to the share screen and the CLI.
TShareCallResult ResultOf(const TServiceStatus& status) {
  switch (status.failure) {
    case TServiceFailure::None:
      return TShareCallResult::kOk;
    case TServiceFailure::NoConnection:
      return TShareCallResult::kNoConnection;
    case TServiceFailure::Refused:
      break;
    default:
      return TShareCallResult::kRefused;
  }
  switch (status.errNo) {
    case api::kShareErrForbidden:
      return TShareCallResult::kLocked;
    case api::kShareErrNotFound:
      return TShareCallResult::kNotFound;
    case api::kShareErrWrongPassword:
      return TShareCallResult::kWrongPassword;
    case api::kShareErrTooManyAttempts:
      return TShareCallResult::kTooManyAttempts;
    default:
      return TShareCallResult::kRefused;
  }
}

template <class T>
TShareAnswer<T> AnswerOf(api::TApiResult<T> result) {
  return {ResultOf(result.status), std::move(result.status), std::move(result.value)};
}

TShareAnswer<bool> AnswerOf(TServiceStatus status) {
  const bool ok = status.Ok();
  return {ResultOf(status), std::move(status), ok};
}

}  // namespace

TShareAnswer<std::vector<TShareFolderEntry>> TShareAreaService::Folders() {
  return AnswerOf(api::ShareFolderSelectFolder(m_ctx.Pool()));
}

TShareAnswer<std::vector<TShareFileEntry>> TShareAreaService::OpenFolder(
    std::int64_t folderId, const std::string& password) {
  return AnswerOf(api::ShareFolderSelect(m_ctx.Pool(), folderId, password));
}

bool TShareAreaService::IsMine(const TShareFolderEntry& folder) const {
  return SameText(folder.Owner, m_ctx.UserCode());
}

bool TShareAreaService::NeedsPassword(const TShareFolderEntry& folder) const {
  return folder.HasPassword && !IsMine(folder);
}

TShareAnswer<std::int64_t> TShareAreaService::NewFolder(TShareFolderFields fields,
                                                        const std::string& parentOwner) {
  // Subfolders only in one's own folders; user codes compared without
  // regard to case, as the server compares them.
  if (fields.ParentFolderID != 0 && !SameText(parentOwner, m_ctx.UserCode()))
    return {TShareCallResult::kForbidden};
  fields.Owner = m_ctx.UserCode();
  return AnswerOf(api::ShareFolderInsert(m_ctx.Pool(), CallerOf(m_ctx), fields));
}

TShareAnswer<bool> TShareAreaService::UpdateFolder(std::int64_t folderId,
                                                   TShareFolderFields fields) {
  if (fields.Owner.empty()) fields.Owner = m_ctx.UserCode();
  return AnswerOf(api::ShareFolderUpdate(m_ctx.Pool(), CallerOf(m_ctx), folderId, fields));
}

TShareAnswer<bool> TShareAreaService::RemoveFolder(std::int64_t folderId) {
  return AnswerOf(api::ShareFolderRemoveFolder(m_ctx.Pool(), CallerOf(m_ctx), folderId));
}

TShareAnswer<bool> TShareAreaService::RemoveFile(std::int64_t folderId,
                                                 const TShareFileEntry& file) {
  return AnswerOf(api::ShareFolderRemove(m_ctx.Pool(), CallerOf(m_ctx), folderId, file));
}

TStartResult TShareAreaService::StartUpload(std::int32_t folderId,
                                            const std::vector<std::string>& localPaths) {
  return TTaskService(m_ctx).StartOneOff(MakeShareUploadTask(m_ctx, folderId, localPaths));
}

TStartResult TShareAreaService::StartDownload(std::int32_t folderId,
                                              const std::vector<TShareFileChoice>& files,
                                              const std::string& localFolder) {
  return TTaskService(m_ctx).StartOneOff(
      MakeShareDownloadTask(m_ctx, folderId, files, localFolder));
}

std::string ShareCallMessage(TShareCallResult result, std::int64_t folderId) {
  const std::string folder = "share folder " + std::to_string(folderId);
  switch (result) {
    case TShareCallResult::kOk:
      return {};
    case TShareCallResult::kNoConnection:
      return "no connection to the server";
    case TShareCallResult::kWrongPassword:
      return "wrong password for " + folder;
    case TShareCallResult::kTooManyAttempts:
      return "too many wrong passwords for " + folder + "; try again later";
    case TShareCallResult::kLocked:
      return folder + " is protected: its password is needed";
    case TShareCallResult::kNotFound:
      return "there is no " + folder;
    case TShareCallResult::kForbidden:
      return folder + " belongs to another user";
    case TShareCallResult::kRefused:
      break;
  }
  return "the server refused the call on " + folder;
}

}  // namespace solvane
