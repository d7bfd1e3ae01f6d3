#include "net/RequestLane.h"

#include "handlers/RecordRequests.h"

namespace solvane::server {

namespace {
// Listings and logs: a folder of some ten thousand entries.
constexpr std::size_t kListingEstimate = 1u << 20;
// The operation name sits in the frame's first lines.
constexpr std::size_t kOperationWithin = 512;

struct TBulkOperation {
  std::string_view name;
  std::size_t replyEstimate;
};

// The reply of a download grows segment by segment to kMaxDataPerReply; the
// last growth holds the old buffer beside the new one.
constexpr std::size_t kDownloadEstimate = kMaxDataPerReply * 3 / 2;
constexpr TBulkOperation kBulk[] = {
    {"TUpDown.DownLoad", kDownloadEstimate},
    {"TUpDown.DownLoadFiles", kDownloadEstimate},
    {"TUpDown.UpLoad", 0},
    {"TUpDown.UpLoadFiles", 0},
    {"TUpDown.CheckFiles", kListingEstimate},
    {"TUpDown.FolderCheck", kListingEstimate},
    {"TBrower.ShowFileObject", kListingEstimate},
    {"TBrower.SeekFileObject", kListingEstimate},
    {"TBrower.ShowTrashObject", kListingEstimate},
    {"TBrower.ShowMCObject_Folder", kListingEstimate},
    {"TBrower.ShowMCObject_Message", kListingEstimate},
    {"TLog.TaskLog_Select", kListingEstimate},
    {"TLog.TaskLog_SelectObject", kListingEstimate},
    {"TLog.TaskLog_SelectFolder", kListingEstimate},
    {"TLog.TaskLog_SelectErrorObject", kListingEstimate},
};
}  // namespace

std::string_view FrameOperation(std::string_view frame) {
  constexpr std::string_view open = "<FunNo>", close = "</FunNo>";
  frame = frame.substr(0, kOperationWithin);
  const auto start = frame.find(open);
  if (start == std::string_view::npos) return {};
  const auto end = frame.find(close, start + open.size());
  if (end == std::string_view::npos) return {};
  return frame.substr(start + open.size(), end - start - open.size());
}

TLaneChoice ChooseLane(std::string_view operation, std::size_t bodyBytes) {
  for (const TBulkOperation& op : kBulk)
    if (op.name == operation) return {TLane::Bulk, op.replyEstimate};
  if (bodyBytes > kCheapBodyBytes) return {TLane::Bulk, 0};
  return {};
}

}  // namespace solvane::server
