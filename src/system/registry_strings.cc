#include "system/registry_strings.h"

#include "system/text_conversion.h"

namespace FuntionImpl {

std::string readRegString(platform::RegistryRoot root, std::string_view subKey, std::string_view valueName) {
  auto value = platform::readRegistryString({root, std::string(subKey)}, valueName);
  if (!value || utf16Length(*value) > kRegStringMaxUnits) return {};
  // A string value ends at its first zero, as the system's read does.
  if (const auto zero = value->find('\0'); zero != std::string::npos) value->resize(zero);
  return std::move(*value);
}

bool writeRegString(platform::RegistryRoot root, std::string_view subKey, std::string_view valueName,
                    std::string_view text) {
  return platform::writeRegistryString({root, std::string(subKey)}, valueName, text);
}

}  // namespace FuntionImpl
