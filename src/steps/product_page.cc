/*
 * Looks up the page address among the configuration's labels and passes it to the desktop; the log
 * gets only the form that net::urlForLog makes of it.
 */
#include "steps/product_page.h"

#include "config/configure.h"
#include "config/configure_labels.h"
#include "log/log.h"
#include "net/url_for_log.h"
#include "platform/shell.h"

bool OpenProductPage(const ConfigureLabels& labels, int languageIndex) {
  const auto url = labels.labelText(productUrlLabelName(languageIndex));
  if (!url || url->empty()) return false;
  LOG(INFO) << " Open Url: " << net::urlForLog(*url);
  return platform::shellOpen(*url);
}
