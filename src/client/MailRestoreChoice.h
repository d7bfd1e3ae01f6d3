#pragma once
// A mail restore order as the screens give it, made whole before its task
// is made: message files named by their store folder and file name become
// (folder, message) pairs, and a mail client taken whole becomes every
// folder the store holds for it. What cannot be read is left out and said.

#include <functional>
#include <vector>

#include "client/StoreBrowser.h"

namespace solvane {

// The store's folders of a mail client (kMCKind*).
using TMailFolderLister = std::function<TServiceResult<std::vector<TStoreMailFolder>>(int kind)>;

// The order's MailFiles and WholeMailClient resolved into Mail; one order
// per mail client (files of another client than MailKind make their own).
// What could not be included is added to leftOut.
std::vector<TRestoreOrder> ResolveMailOrder(TRestoreOrder order, const TMailFolderLister& list,
                                            std::vector<TLeftOut>& leftOut);

}  // namespace solvane
