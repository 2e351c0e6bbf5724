// The ten-second bucket a download's duration is reported in: "0s", "[1~10s]", "[11~20s]", ...
// Pure; any thread.
#pragma once

#include <string>

namespace install {

std::string downloadTimeBucket(unsigned seconds);

}  // namespace install
