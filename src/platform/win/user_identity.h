// Who this program runs as, and whether a process or a file belongs to that user: the
// security identifiers behind the private folders and the own-process test. Any thread.
#pragma once

#include <windows.h>

#include <vector>

namespace platform::win {

// A copy of a security identifier; empty when it could not be read.
using SidBytes = std::vector<BYTE>;

// The user this process runs as.
const SidBytes& thisUser();
// The owner new objects of this process get: the user, or the Administrators group when
// elevated.
const SidBytes& thisUsersDefaultOwner();
bool isThisUsersSid(PSID sid);
// False when the process cannot be asked (another user's, or gone).
bool processRunsAsThisUser(DWORD processId);

}  // namespace platform::win
