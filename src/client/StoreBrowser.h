#pragma once
// The server stores as the restore screens and the CLI read them: listing,
// search (every version, or the last), removing into the recycle bin, the
// bin itself, the mail store, the logs of past runs, whose stores the user
// may view, and the restores made from what was chosen. A browser reads
// one user's stores: the signed-in user's, or one who granted a view.

#include <cstdint>
#include <string>
#include <vector>

#include "client/RestoreTask.h"
#include "client/ServiceTypes.h"
#include "client/TaskService.h"

namespace solvane {

// A ticked node of a run's log: a file, or a folder that brings every file
// the run logged in it.
struct TRunChoice {
  std::string Folder;  // the server folder, exactly as the log gave it
  bool IsFolder = false;
  std::string Name;  // the file's name; empty for a folder
  std::int64_t Size = -1;
  std::int64_t Date = -1;  // packed; -1 for a folder
};

// A restore of what one run of a task stored.
struct TRunRestoreOrder {
  int TaskKind = 100;  // the run's task kind (100, 200 or 500)
  std::int32_t TaskID = -1;
  std::uint32_t SessionID = 0;
  std::vector<TRunChoice> Ticked;
  TRestoreTarget Target;
};

// What a restore could not include, and why.
enum class TLeftOutReason {
  FolderNotListed,      // a ticked folder whose listing failed
  MailNameUnreadable,   // a message file whose name or folder does not parse
  MailClientNotListed,  // a mail client taken whole whose folders could not be listed
};
struct TLeftOut {
  TLeftOutReason Reason = TLeftOutReason::FolderNotListed;
  std::string Name;       // the folder, file or mail client
  TServiceStatus Status;  // the failed listing's status
};

// The restores started from a choice. Refused: nothing started (Refusal,
// Path as CreateRestoreTask gives them; Empty when nothing could be
// included, LeftOut then says what was left). Otherwise Started holds one
// result per task (a start the list refused included) and LeftOut what the
// tasks do not bring back.
struct TRestoreStart {
  TRestoreRefusal Refusal = TRestoreRefusal::None;
  std::string Path;
  std::vector<TStartResult> Started;
  std::vector<TLeftOut> LeftOut;
  bool Refused() const { return Refusal != TRestoreRefusal::None; }
};

class TStoreBrowser {
 public:
  // The stores of viewUser; empty: the signed-in user's.
  explicit TStoreBrowser(IEngineContext& ctx, std::string viewUser = {});
  const std::string& ViewUser() const { return m_viewUser; }

  // The direct children of folder (empty: the store's roots) in the store
  // of taskKind (100 backup, 200 sync).
  TServiceResult<std::vector<TStoreEntry>> BrowseFiles(int taskKind, const std::string& folder);
  // The stored objects a search finds in the viewed user's stores (its
  // UCode is set here); every version unless OnlyLastVersion.
  TServiceResult<std::vector<TStoreEntry>> SearchFiles(TSeekRequest request);
  // Into the recycle bin: a file, or a folder with its subtree.
  TServiceStatus RemoveFile(int taskKind, const TStoreEntry& object);

  // The mail clients of the mail store (empty kindName) or one client's
  // folders, and a folder's message files.
  TServiceResult<std::vector<TStoreMailFolder>> BrowseMailFolders(const std::string& kindName);
  TServiceResult<std::vector<TStoreMailMessage>> BrowseMailMessages(const std::string& kindName,
                                                                    std::int64_t folderId,
                                                                    std::int64_t parentId);
  TServiceStatus RemoveMailFolder(const std::string& kindName, std::int64_t folderId,
                                  std::int64_t parentId);
  TServiceStatus RemoveMailMessage(const std::string& kindName, std::int64_t folderId,
                                   std::int64_t parentId, const TStoreEntry& file);

  // The recycle bin of a store; an entry purged for good, or put back.
  TServiceResult<std::vector<TTrashEntry>> BrowseBin(int taskKind);
  TServiceStatus PurgeFromBin(int taskKind, const TTrashEntry& entry);
  TServiceStatus RestoreFromBin(int taskKind, const TTrashEntry& entry);

  // The signed-in user's runs started within [start, end] (packed dates),
  // the folders a run stored, a folder's files, and the run reports and
  // failed files of the task report.
  TServiceResult<std::vector<TRunLogRow>> Runs(std::uint32_t start, std::uint32_t end);
  TServiceResult<std::vector<std::string>> RunFolders(std::int32_t taskId, std::uint32_t sessionId);
  TServiceResult<std::vector<TRunLogObject>> RunFiles(std::int32_t taskId, std::uint32_t sessionId,
                                                      const std::string& folder);
  TServiceResult<std::vector<TRunReport>> RunReports(std::uint32_t start, std::uint32_t end);
  TServiceResult<std::vector<TRunLogError>> RunErrors(std::int32_t taskId, int taskKind,
                                                      std::uint32_t sessionId);

  // The users whose stores the signed-in user may view.
  TServiceResult<std::vector<TAuthEntry>> ViewableUsers();

  // Restores of the orders (their ViewUser set to this browser's): the mail
  // files and whole mail clients are resolved first, then every order is
  // checked through CreateRestoreTask; any refusal starts nothing.
  TRestoreStart StartRestores(std::vector<TRestoreOrder> orders);
  // The restore of a run's ticked files and folders (the signed-in user's
  // own stores): a ticked folder brings every file the run logged in it.
  TRestoreStart RestoreFromRun(const TRunRestoreOrder& order);

 private:
  IEngineContext& m_ctx;
  std::string m_viewUser;
};

}  // namespace solvane
