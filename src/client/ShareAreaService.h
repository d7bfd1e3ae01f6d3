#pragma once
// The share area as the share screen and the CLI use it: the folder tree,
// opening a folder (its files; a protected folder is unlocked for the
// session by its password), making, changing and removing folders,
// removing a file, and the share transfers.
//
// The server never hands out a folder's password: "TShareFolder.Select"
// carries the typed one and the server unlocks the folder for this session
// (every connection of the pool shares it). The folder's owner needs none.

#include <cstdint>
#include <string>
#include <vector>

#include "client/ServiceTypes.h"
#include "client/TaskService.h"
#include "tasks/TTaskObject_ShareFile.h"

namespace solvane {

// Why a share call failed, as the screen and the CLI tell it apart.
enum class TShareCallResult {
  kOk,
  kNoConnection,     // no connected connection could be taken
  kWrongPassword,    // the typed password is not the folder's
  kTooManyAttempts,  // wrong passwords came too often; wait and try again
  kLocked,           // protected and not opened: a password is needed
  kNotFound,         // no such share folder
  kForbidden,        // not the signed-in user's folder (making a subfolder)
  kRefused,          // any other refusal
};

template <class T>
struct TShareAnswer {
  TShareCallResult Result = TShareCallResult::kOk;
  TServiceStatus Status;
  T Value{};
  bool Ok() const { return Result == TShareCallResult::kOk; }
};

// The marker the folder list shows for a protected folder; sent back by an
// update it keeps the password.
inline constexpr const char* kSharePasswordKept = api::kSharePasswordKept;

class TShareAreaService {
 public:
  explicit TShareAreaService(IEngineContext& ctx) : m_ctx(ctx) {}

  // Every share folder, parents before their children.
  TShareAnswer<std::vector<TShareFolderEntry>> Folders();
  // The folder's files. password: the typed one, empty for an open folder,
  // for the owner, or for a folder opened in this session before.
  TShareAnswer<std::vector<TShareFileEntry>> OpenFolder(std::int64_t folderId,
                                                        const std::string& password);
  // Whether the signed-in user owns folder / must type its password to
  // open it (user codes compared without regard to case).
  bool IsMine(const TShareFolderEntry& folder) const;
  bool NeedsPassword(const TShareFolderEntry& folder) const;

  // A new folder of the signed-in user (fields.Owner is set here) at the top
  // level or inside one of his own folders (parent's owner compared without
  // regard to case; parentOwner is the parent's as listed, ignored at the
  // top level); its ID.
  TShareAnswer<std::int64_t> NewFolder(TShareFolderFields fields, const std::string& parentOwner);
  // Changes a folder; fields.Password as TShareFolderFields says.
  TShareAnswer<bool> UpdateFolder(std::int64_t folderId, TShareFolderFields fields);
  // Removes a folder without subfolders, with its files.
  TShareAnswer<bool> RemoveFolder(std::int64_t folderId);
  // Removes one file (every version); size and date as listed.
  TShareAnswer<bool> RemoveFile(std::int64_t folderId, const TShareFileEntry& file);

  // Share transfers, started at once (see MakeShareUploadTask and
  // MakeShareDownloadTask).
  TStartResult StartUpload(std::int32_t folderId, const std::vector<std::string>& localPaths);
  TStartResult StartDownload(std::int32_t folderId, const std::vector<TShareFileChoice>& files,
                             const std::string& localFolder);

 private:
  IEngineContext& m_ctx;
};

// A sentence for a failed call ("wrong password for share folder 7").
std::string ShareCallMessage(TShareCallResult result, std::int64_t folderId);

}  // namespace solvane
