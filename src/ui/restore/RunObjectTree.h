#pragma once
// The folders and files one run of a task stored on the server, as a tree:
// the run's folders at the top, each folder's files loaded from the server
// when it is first expanded. Used by the task report (read only) and by the
// restore by task history (with check boxes).
//
// A folder keeps the server's text exactly as it came, and that text is what
// goes back to the server when its files are asked for. Sizes and dates are
// 64-bit item data; the cells only show them.

#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/ApiCall.h"
#include "api/LogApi.h"

namespace solvane {

class TPublicInfo;
class TScreenCalls;

// A ticked node of the tree.
struct TRunObjectChoice {
  std::string Folder;  // the server folder, exactly as received
  bool IsFolder = false;
  std::string Name;  // the file's name; empty for a folder
  std::int64_t Size = -1;
  std::int64_t Date = -1;  // packed; -1 for a folder
};

class TRunObjectTree : public QTreeWidget {
  Q_OBJECT
 public:
  enum TNodeKind { kFileNode = 0, kFolderNode = 1 };

  // The tree's server calls go through its screen's calls.
  TRunObjectTree(TPublicInfo& info, TScreenCalls& calls, QWidget* parent = nullptr);

  // Folders and files get check boxes (a folder's tick goes to its files).
  void SetCheckable(bool on);
  bool Checkable() const { return m_checkable; }

  using TDone = std::function<void(const api::TApiStatus&)>;
  // Empties the tree and loads the folders of the run (TaskID, SessionID)
  // of the signed-in user; done (when given) gets the status of the server
  // call. The tree stays empty when it failed.
  void LoadRun(std::int32_t taskId, std::uint32_t sessionId, TDone done = {});
  // Empties the tree and forgets the run.
  void ClearRun();
  std::int32_t TaskID() const { return m_taskId; }
  std::uint32_t SessionID() const { return m_sessionId; }

  // Loads the files of a folder node (replacing its children); done gets
  // the status of the server call. Expanding a folder node does it once.
  void LoadFiles(QTreeWidgetItem* folder, TDone done = {});
  // The files the run logged in the server folder (on a worker).
  static api::TApiResult<std::vector<api::TRunLogObject>> ListFiles(TPublicInfo& info,
                                                                    std::int32_t taskId,
                                                                    std::uint32_t sessionId,
                                                                    const std::string& folder);

  static bool IsFolderNode(const QTreeWidgetItem* node);
  // The server folder of a folder node, or of a file node's folder.
  static std::string ServerFolder(const QTreeWidgetItem* node);
  static std::int64_t FileSize(const QTreeWidgetItem* node);
  static std::int64_t FileDate(const QTreeWidgetItem* node);

  // Ticked nodes in tree order: folders ticked whole, then (under folders
  // not ticked whole) ticked files.
  std::vector<TRunObjectChoice> Checked() const;
  // The folder node whose server folder is folder; null when none.
  QTreeWidgetItem* FindFolder(const std::string& folder) const;

 private:
  void Expanded(QTreeWidgetItem* node);
  QTreeWidgetItem* NewFolderNode(const std::string& folder);
  void SetNodeCheckable(QTreeWidgetItem* node, Qt::CheckState state);
  void FillFolder(QTreeWidgetItem* folder, const std::vector<api::TRunLogObject>& files);

  TPublicInfo& m_info;
  TScreenCalls& m_calls;
  bool m_checkable = false;
  std::int32_t m_taskId = -1;
  std::uint32_t m_sessionId = 0;
};

}  // namespace solvane
