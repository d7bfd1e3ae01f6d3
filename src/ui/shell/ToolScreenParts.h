#pragma once
// Pieces the tool screens share: their heading and the texts of the notes
// they have in common.

#include <QString>
#include <cstdint>

class QLabel;
class QWidget;

namespace solvane {

// Large bold heading at the top of a tool screen.
QLabel* NewScreenHeading(const QString& text, QWidget* parent);

// Error note when no connected server connection is free.
QString NotConnectedText();

// The share of the space still available, 0..100 in whole numbers: 100 for
// a user without an allotment (total 0), 0 when the allotment is used up.
int AvailablePercent(std::int64_t total, std::int64_t used);

}  // namespace solvane
