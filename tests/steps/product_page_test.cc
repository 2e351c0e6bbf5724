// The product page opened after an installation, through the desktop's handler.
#include <gtest/gtest.h>

#include "config/configure_xml_labels.h"
#include "platform/shell.h"
#include "steps/product_page.h"

namespace {

TEST(ProductPageTest, OpensTheLabelOfTheLanguage) {
  std::vector<std::string> opened;
  platform::ScopedShellOpenForTesting shell([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  const ConfigureXmlLabels labels(
      "<Window><Label name=\"product_url_english\" text=\"https://www.corvane.com/wayloft\"/>"
      "<Label name=\"product_url_japanese\" text=\"\"/></Window>");
  EXPECT_TRUE(OpenProductPage(labels, 0));
  EXPECT_FALSE(OpenProductPage(labels, 1));  // empty label
  EXPECT_FALSE(OpenProductPage(labels, 2));  // no label
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.corvane.com/wayloft"});
}

}  // namespace
