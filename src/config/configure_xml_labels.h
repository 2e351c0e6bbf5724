// The labels of a configure.xml layout fragment, read straight from its XML text: every
// element with a name attribute, its text attribute the value (the first of a name wins,
// as a lookup in the control tree would find it). Text that is not well-formed XML is
// logged and gives no labels.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "config/configure_labels.h"

class ConfigureXmlLabels : public ConfigureLabels {
 public:
  explicit ConfigureXmlLabels(std::string_view xmlText);

  std::optional<std::string> labelText(std::string_view name) const override;
  bool wellFormed() const { return wellFormed_; }

 private:
  std::map<std::string, std::string, std::less<>> labels_;
  bool wellFormed_ = false;
};
