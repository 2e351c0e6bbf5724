#include <cstdlib>

#include "support/environment_variable.h"

namespace testing_support {

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void removeEnvironmentVariable(const std::string& name) { unsetenv(name.c_str()); }

}  // namespace testing_support
