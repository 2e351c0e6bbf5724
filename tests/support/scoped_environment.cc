#include "support/scoped_environment.h"

#include <cstdlib>
#include <ranges>

namespace testing_support {

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_ | std::views::reverse) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

void ScopedEnvironment::remember(const std::string& name) {
  const char* current = std::getenv(name.c_str());
  saved_.emplace_back(name, current ? std::optional<std::string>(current) : std::nullopt);
}

ScopedEnvironment& ScopedEnvironment::set(const std::string& name, const std::string& value) {
  remember(name);
  setenv(name.c_str(), value.c_str(), 1);
  return *this;
}

ScopedEnvironment& ScopedEnvironment::unset(const std::string& name) {
  remember(name);
  unsetenv(name.c_str());
  return *this;
}

}  // namespace testing_support
