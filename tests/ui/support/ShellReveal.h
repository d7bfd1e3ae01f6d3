#pragma once
// Opening the file screens' folder tree down to a path in a GUI test.

#include <QString>

class QTreeWidgetItem;

namespace solvane {
class TShellTree;
}

namespace solvane::testing {

// Expands the nodes along path from root (their folders are listed as
// they open) and selects the deepest one reached; true when path itself was
// reached.
bool Reveal(TShellTree& tree, QTreeWidgetItem* root, const QString& path);

}  // namespace solvane::testing
