#include "ShellReveal.h"

#include <QtTest>

#include "ui/backup/ShellViews.h"

namespace solvane::testing {

bool Reveal(TShellTree& tree, QTreeWidgetItem* root, const QString& path) {
  QTreeWidgetItem* node = root;
  while (node && TShellTree::PathOf(node) != path) {
    node->setExpanded(true);  // lists the folder when it is not yet
    if (!QTest::qWaitFor([&] { return tree.IsLoaded(node); }, 10000)) return false;
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < node->childCount() && !next; ++i)
      if (IsAtOrBelow(path, TShellTree::PathOf(node->child(i)))) next = node->child(i);
    if (!next) break;
    node = next;
  }
  if (node) tree.setCurrentItem(node);
  return node && TShellTree::PathOf(node) == path;
}

}  // namespace solvane::testing
