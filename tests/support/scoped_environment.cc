/*
 * Each change first notes the variable's present state in saved_, and the destructor plays those
 * notes back, telling a variable that was unset from one that was empty.
 */
#include "support/scoped_environment.h"

#include <cstdlib>
#include <ranges>

#include "support/environment_variable.h"

namespace testing_support {

ScopedEnvironment::~ScopedEnvironment() {
  // Newest first: after set A=1 then A=2 the notes hold the original and 1, so going backwards
  // ends on the original.
  for (const auto& [name, value] : saved_ | std::views::reverse) {
    if (value) {
      setEnvironmentVariable(name, *value);
    } else {
      removeEnvironmentVariable(name);
    }
  }
}

void ScopedEnvironment::remember(const std::string& name) {
  const char* current = std::getenv(name.c_str());
  saved_.emplace_back(name, current ? std::optional<std::string>(current) : std::nullopt);
}

ScopedEnvironment& ScopedEnvironment::set(const std::string& name, const std::string& value) {
  remember(name);
  setEnvironmentVariable(name, value);
  return *this;
}

ScopedEnvironment& ScopedEnvironment::unset(const std::string& name) {
  remember(name);
  removeEnvironmentVariable(name);
  return *this;
}

}  // namespace testing_support
