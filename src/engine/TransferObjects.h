#pragma once
// The file a queue item names, as the check and the transfer calls send it:
// one reference, with the run's ID for an upload and the segment count for
// a download.

#include <cstdint>
#include <string>

#include "api/UpDownApi.h"
#include "tasks/TPostBag.h"

namespace solvane {

// user: the run's user (upload) or the store's owner (download).
api::TUpObject UpObjectOf(const TPostBagItem& item, std::string user, std::int32_t taskId,
                          std::int32_t taskKind);
api::TDownObject DownObjectOf(const TPostBagItem& item, std::string user, std::int32_t taskKind);

}  // namespace solvane
