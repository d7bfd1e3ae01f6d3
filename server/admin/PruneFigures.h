#pragma once
// The prune's lines of `admin stats`: when the last prune ran and what it
// freed, and the contents waiting for their grace period.

#include <ostream>

#include "storage/Database.h"

namespace solvane::server {

void WritePruneFigures(Database& db, std::ostream& os);

}  // namespace solvane::server
