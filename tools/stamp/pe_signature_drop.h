// Takes the Authenticode signature off a Windows program held in memory: a stamped program's
// old signature no longer matches its bytes, and is replaced by signing it again.
#pragma once

#include <string>

namespace stamp {

enum class SignatureDrop { Dropped, Unsigned, NotPe, Malformed };

// The certificate table must be the file's last bytes, as signing tools write it.
SignatureDrop dropSignature(std::string& program);

}  // namespace stamp
