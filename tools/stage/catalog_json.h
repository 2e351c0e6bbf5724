// The JSON form of the catalog and of faults, as the catalog file and the control
// endpoint take them (docs/testing.md, "Stand-in services"). Parsing only; results go into the
// thread-safe catalog and fault board.
#pragma once

#include <string>

#include "stage/catalog.h"
#include "stage/faults.h"

namespace stage {

// Merges a catalog document into the catalog and the faults. 0, or -1 with the reason in
// *error; a document with an error changes nothing.
int applyCatalogJson(const std::string& text, Catalog& catalog, FaultBoard& faults, std::string* error);

// {"<path>": {<faults>} or null, ...}: sets or clears the faults of each path.
int applyFaultsJson(const std::string& text, FaultBoard& faults, std::string* error);

}  // namespace stage
