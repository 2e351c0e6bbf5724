// One process environment variable set or removed, the way each system does it; the seam
// under ScopedEnvironment. Tests only.
#pragma once

#include <string>

namespace testing_support {

void setEnvironmentVariable(const std::string& name, const std::string& value);
void removeEnvironmentVariable(const std::string& name);

}  // namespace testing_support
