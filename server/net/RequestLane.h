#pragma once
// Which lane of the scheduler a request waits in (net/FairScheduler), told
// from its operation name before the frame is parsed: transfers, listings,
// searches and logs are bulk, and so is any request with a large body; the
// rest (sign-in, checks of one file, settings) is cheap.

#include <cstddef>
#include <string_view>

#include "net/FairScheduler.h"

namespace solvane::server {

// A body beyond this is a transfer whatever its operation.
inline constexpr std::size_t kCheapBodyBytes = 64u << 10;

struct TLaneChoice {
  TLane lane = TLane::Cheap;
  // What the reply is expected to take, reserved before a bulk job runs.
  std::size_t replyEstimate = 0;
};

// The frame's FunNo text, or "" when its opening lines do not hold one.
std::string_view FrameOperation(std::string_view frame);
TLaneChoice ChooseLane(std::string_view operation, std::size_t bodyBytes);

}  // namespace solvane::server
