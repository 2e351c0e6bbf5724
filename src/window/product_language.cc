/*
 * Picks by build number the registry value that carries the language, then writes it. Build 104
 * and builds 113 to 115 use keys of the current user; every other number goes to the product's
 * uninstall entry under the machine root, in its Inno Setup language value. WriteProductLanguage
 * wraps this choice and logs a failure.
 */
#include "window/product_language.h"

#include "log/log.h"
#include "platform/registry.h"
#include "settings/settings.h"
#include "tables/language_table.h"

namespace window {
namespace {

using platform::RegistryKeyPath;
using platform::RegistryRoot;
using platform::RegistryView;

constexpr int kOtherProductBuild = 104;
constexpr int kChineseIndex = 2;

bool isWayloftKeyBuild(int downloaderId) { return downloaderId >= 113 && downloaderId <= 115; }

bool writeLanguageValue(int downloaderId, int languageIndex, const std::string& softwareName) {
  if (downloaderId == kOtherProductBuild) {
    const RegistryKeyPath key{RegistryRoot::CurrentUser, settings::value(settings::Setting::OtherProductLanguageKey)};
    // Just two names are possible here: index 2 gives "Chinese", every other index "English".
    return platform::writeRegistryString(key, "kCurrentLanguage",
                                         languageIndex == kChineseIndex ? "Chinese" : "English");
  }
  if (isWayloftKeyBuild(downloaderId)) {
    return platform::writeRegistryString({RegistryRoot::CurrentUser, kProductLanguageKey}, "Lang",
                                         tables::languageInfo(languageIndex).productKey);
  }
  // The 64-bit machine keeps 32-bit programs' uninstall keys under WOW6432Node; the path names
  // that node itself, so it is read through the 64-bit view.
  const std::string keyName = "{" + softwareName + "}_is1";
  RegistryKeyPath product{RegistryRoot::LocalMachine, ""};
  // Tests the parent Uninstall key, not the product's own. Registry key names ignore case, so
  // "SoftWare" and "SOFTWARE" are the same place. Where this node does not exist, as on 32-bit
  // Windows, the plain path is tried next.
  if (platform::registryKeyExists({RegistryRoot::LocalMachine,
                                   "SoftWare\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                   RegistryView::Registry64})) {
    // With a softwareName of "ABC" the last part is "{ABC}_is1", the form Inno Setup gives its
    // uninstall keys.
    product = {RegistryRoot::LocalMachine,
               "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + keyName,
               RegistryView::Registry64};
  } else if (platform::registryKeyExists(
                 {RegistryRoot::LocalMachine, "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall"})) {
    product = {RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + keyName};
  } else {
    return false;
  }
  return platform::writeRegistryString(product, "Inno Setup: Language", tables::languageInfo(languageIndex).innoValue);
}

}  // namespace

bool WriteProductLanguage(int downloaderId, int languageIndex, const std::string& softwareName) {
  if (writeLanguageValue(downloaderId, languageIndex, softwareName)) return true;
  LOG(INFO) << " Product language not written for build " << downloaderId;
  return false;
}

}  // namespace window
