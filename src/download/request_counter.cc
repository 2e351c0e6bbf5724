/*
 * Keeps a count per product as registry text: one function raises it, the other compares it with a
 * threshold. Both read it through counterValue, so a missing value counts as 0 for either.
 */
#include "download/request_counter.h"

#include "download/header_text.h"
#include "platform/registry.h"

namespace {

constexpr int kForbiddenFrom = 4;

platform::RegistryKeyPath uninstallKey(const std::string& softwareName) {
  return {platform::RegistryRoot::LocalMachine,
          "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + softwareName,
          platform::RegistryView::Registry32};
}

std::int64_t counterValue(const std::optional<std::string>& text) { return text ? parseLeadingInt64(*text) : 0; }

}  // namespace

bool isForbidCDN(const std::string& softwareName) {
  return counterValue(platform::readRegistryString(uninstallKey(softwareName), kRequestTooMuchTimesValue)) >=
         kForbiddenFrom;
}

bool addRequestTooMuchTimes(const std::string& softwareName) {
  return platform::updateRegistryString(
      uninstallKey(softwareName), kRequestTooMuchTimesValue,
      [](std::optional<std::string> current) -> std::optional<std::string> {
        const std::int64_t count = counterValue(current);
        // A missing, zero or negative count restarts at 1; a stored 3 becomes 4, the first value
        // for which isForbidCDN answers true.
        const std::int64_t raised = count > 0 ? count + 1 : 1;
        return std::string(1, static_cast<char>('0' + raised));
      });
}
