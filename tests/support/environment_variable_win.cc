// _putenv_s changes the C runtime's copies and the process's own block, so getenv and
// GetEnvironmentVariable agree; an empty value removes the variable.
#include <cstdlib>

#include "support/environment_variable.h"

namespace testing_support {

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

void removeEnvironmentVariable(const std::string& name) { _putenv_s(name.c_str(), ""); }

}  // namespace testing_support
