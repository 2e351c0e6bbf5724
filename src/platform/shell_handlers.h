// The handlers tests put in place of the desktop (ScopedShellHandler), for the platform's
// shell files. Any thread.
#pragma once

#include "platform/shell.h"

namespace platform {

// The handler a test put in place of the desktop for this kind of request, if any.
ShellHandler testHandler(ShellRequest request);

}  // namespace platform
