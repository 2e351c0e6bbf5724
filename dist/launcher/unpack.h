// The packed files appended to the launcher's own file, written out into a run folder.
#pragma once

#include <string>

namespace dist {

// Unpacks the payload of the distributable at ownPath into folder (which must be empty).
// Returns 0, or -1 with what failed in error.
int unpackPayload(const std::string& ownPath, const std::string& folder, std::string& error);

}  // namespace dist
