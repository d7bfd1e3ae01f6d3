#include "client/MailRestoreChoice.h"

#include <map>

#include "mail/QorWithMCService.h"
#include "session/Unit_LocalHelpers.h"
#include "tasks/MailTaskPaths.h"

namespace solvane {

namespace {

// Where a message file lies: its folder's place and the message's ID. A
// folder of two parts ("/<kind>/<ParentID>", as a run's log names it)
// takes the folder ID from the file name.
std::optional<std::pair<TMailStorePlace, std::int64_t>> PlaceOfFile(const TMailFileChoice& file) {
  const auto parts = ParseMailMessageFileName(file.Name);
  if (!parts) return std::nullopt;
  std::string folder = ToSlashes(file.Folder);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  auto place = ParseMailStoreFolder(folder);
  if (!place) place = ParseMailStoreFolder(folder + "/" + std::to_string(parts->FolderID));
  if (!place) return std::nullopt;
  return std::pair{*place, parts->MessageID};
}

// The whole client's folders into order; a client whose folders could not
// be listed, and a listed name that is no folder ID, are left out.
void AddWholeClient(TRestoreOrder& order, const TMailFolderLister& list,
                    std::vector<TLeftOut>& leftOut) {
  const std::string kindName = TQorMCService::GetKindName(order.MailKind);
  auto folders = list(order.MailKind);
  if (!folders) {
    leftOut.push_back({TLeftOutReason::MailClientNotListed, kindName, folders.status});
    return;
  }
  for (const TStoreMailFolder& f : folders.value) {
    const auto id = WholeNumber(f.ObjectName);
    const auto parent =
        f.ObjectFolder.empty() ? std::optional<std::int64_t>(0) : WholeNumber(f.ObjectFolder);
    if (!id || !parent) {
      leftOut.push_back({TLeftOutReason::MailNameUnreadable, kindName + "/" + f.ObjectName, {}});
      continue;
    }
    order.Mail.WholeFolders.emplace_back(*parent, *id);
  }
}

}  // namespace

std::vector<TRestoreOrder> ResolveMailOrder(TRestoreOrder order, const TMailFolderLister& list,
                                            std::vector<TLeftOut>& leftOut) {
  if (order.WholeMailClient) AddWholeClient(order, list, leftOut);
  order.WholeMailClient = false;
  std::map<int, TRestoreOrder> byKind;
  std::map<std::int64_t, std::int64_t> parents;
  const std::vector<TMailFileChoice> files = std::move(order.MailFiles);
  order.MailFiles.clear();
  TRestoreOrder blank = order;  // another client's files start from nothing
  blank.Mail = {};
  if (!order.Mail.WholeFolders.empty() || !order.Mail.Messages.empty())
    byKind.emplace(order.MailKind, order);
  for (const TMailFileChoice& file : files) {
    const auto found = PlaceOfFile(file);
    if (!found) {
      leftOut.push_back({TLeftOutReason::MailNameUnreadable, JoinPath(file.Folder, file.Name), {}});
      continue;
    }
    const auto& [place, messageId] = *found;
    auto it = byKind.try_emplace(place.MailKind, blank).first;
    it->second.MailKind = place.MailKind;
    it->second.Mail.Messages.emplace_back(place.FolderID, messageId);
    parents[place.FolderID] = place.ParentID;
  }
  std::vector<TRestoreOrder> orders;
  for (auto& [kind, made] : byKind) {
    auto before = made.Mail.ParentOf;
    made.Mail.ParentOf = [parents, before](std::int64_t id) {
      if (auto it = parents.find(id); it != parents.end()) return it->second;
      return before ? before(id) : std::int64_t{-1};
    };
    orders.push_back(std::move(made));
  }
  return orders;
}

}  // namespace solvane
