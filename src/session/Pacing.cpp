#include "session/Pacing.h"

#include "session/Unit_LocalHelpers.h"

namespace solvane {

std::string PacingToText(TPacing pacing) { return pacing == TPacing::Fast ? "fast" : "standard"; }

TPacing TextToPacing(std::string_view text) {
  return SameText(text, "fast") ? TPacing::Fast : TPacing::Standard;
}

}  // namespace solvane
