/*
 * Looks up message box contents and log names by kind, using two constant arrays whose positions
 * follow EnumMsgType. Kinds arrive as plain integers, so both lookups check the range before
 * indexing and have a fallback answer.
 */
#include "tables/message_kind.h"

#include <iterator>


namespace tables {
namespace {

// Shared by MSG_LINK and by kinds outside the table, so a caller cannot tell the two apart from
// the answer.
constexpr MessageBoxTexts kNone{nullptr, nullptr, nullptr, nullptr, true, nullptr};

// Position is the kind's value: row 4 is MSG_PATH_ERROR. A new kind needs its row at the same
// place as its enumerator.
constexpr MessageBoxTexts kKinds[] = {
    {"ReplaceDesText", "ReplaceQueText", "ReplaceText", "CancelText", true, kIconHelp},
    // The finish box says what happened; its one button ends the installer.
    {"FinshDesText", nullptr, "OkButtonText", nullptr, false, nullptr},
    {"CancelDesText", "CancelQueText", "YesText", "NoText", true, kIconHelp},
    {"AppExistDesText", "AppExistQueText", "OkButtonText", nullptr, false, kIconHelp},
    {"PathErrorDesText", nullptr, "OkButtonText", nullptr, false, kIconExclamation},
    kNone,
    {"InstallRunTimeOutDesText", "InstallRunTimeOutQueText", "ConfirmText", nullptr, false, kIconExclamation},
    {"MD5FailDesText", "MD5FailQueText", "ConfirmText", nullptr, false, kIconExclamation},
    {"UrlFailDexText", "UrlFailQueText", "ConfirmText", nullptr, false, kIconExclamation},
    {"InternetFailDesText", "InternetFailQueText", "ConfirmText", nullptr, false, kIconExclamation},
    {"InternetTimeoutDesText", "InternetTimeoutQueText", "ConfirmText", nullptr, false, kIconExclamation},
    {"NoEnoughSpaceDesText", nullptr, "OkButtonText", nullptr, false, kIconExclamation},
    {"ClickShortcutToLaunchText", nullptr, "ConfirmText", nullptr, false, kIconExclamation},
    {"ProxyFailDesText", nullptr, "ConfirmText", nullptr, false, kIconExclamation},
    {"FilesFailDesText", nullptr, "ConfirmText", nullptr, false, kIconExclamation},
};

}  // namespace

const char* messageKindName(int kind) {
  static constexpr const char* kNames[] = {
      "MSG_REPLACE",      "MSG_FINISH",          "MSG_CANCEL",        "MSG_APP_EXIST",      "MSG_PATH_ERROR",
      "MSG_LINK",         "MSG_INSTALL_TIMEOUT", "MSG_VERIFY_FAILED", "MSG_URL_FAILED",     "MSG_INTERNET_FAILED",
      "MSG_INTERNET_TIMEOUT", "MSG_NO_ENOUGH_SPACE", "MSG_START_BY_SHORTCUT", "MSG_PROXY_REFUSED",
      "MSG_FILES_FAILED"};
  // Stops the build when a kind is added without a name, which also keeps the index below within
  // bounds. It checks the count, not the order.
  static_assert(std::size(kNames) == kLastMessageKind + 1);
  if (kind < 0 || kind > kLastMessageKind) return "MSG_UNKNOWN";
  return kNames[kind];
}

const MessageBoxTexts& messageBoxTexts(int kind) {
  // The bound is the array's real length, so a kind without a row gets kNone rather than a read
  // past the end.
  if (kind < 0 || kind >= static_cast<int>(std::size(kKinds))) return kNone;
  return kKinds[kind];
}

}  // namespace tables
