#pragma once
// The prune's lines of `admin stats`: the contents waiting for their grace
// period, and when the last prune ran and what it removed and freed.

#include <ostream>

#include "storage/Database.h"

namespace solvane::server {

void WritePruneFigures(Database& db, std::ostream& os);

}  // namespace solvane::server
