// Where the product configuration's labels come from: the configure.xml fragment of the skin,
// read as XML (ConfigureXmlLabels) or, in the window, through its control tree. A label is
// found by its name; absent means the layout has no label of that name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class ConfigureLabels {
 public:
  virtual ~ConfigureLabels() = default;
  virtual std::optional<std::string> labelText(std::string_view name) const = 0;

  // A missing label reads as empty text.
  std::string textOr(std::string_view name) const { return labelText(name).value_or(std::string()); }
};
