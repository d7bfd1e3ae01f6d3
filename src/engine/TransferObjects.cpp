#include "engine/TransferObjects.h"

#include "engine/Unit_Handler_TaskTrans.h"
#include "session/Unit_LocalHelpers.h"

namespace solvane {

namespace {

// The server folder of a server path, without a trailing "/" ("/" for a
// file at the root; empty for a bare name, as share files are).
std::string ServerFolderOf(const std::string& serverPath) {
  const auto slash = serverPath.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : serverPath.substr(0, slash);
}

api::TFileReference ReferenceOf(const TPostBagItem& item, std::string user, std::int32_t taskKind,
                                std::string folder) {
  return {std::move(user),   taskKind,        FileNameOf(item.SourcePath),
          std::move(folder), item.ObjectData, item.ObjectCargo,
          item.ObjectCargo2, item.ObjectSize, item.ObjectDate};
}

}  // namespace

api::TUpObject UpObjectOf(const TPostBagItem& item, std::string user, std::int32_t taskId,
                          std::int32_t taskKind) {
  return {ReferenceOf(item, std::move(user), taskKind, item.ObjectFolder), taskId};
}

api::TDownObject DownObjectOf(const TPostBagItem& item, std::string user, std::int32_t taskKind) {
  return {ReferenceOf(item, std::move(user), taskKind, ServerFolderOf(item.SourcePath)),
          SegmentCountOf(item.ObjectSize)};
}

}  // namespace solvane
