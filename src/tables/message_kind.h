// EnumMsgType, the kinds of the installer's message box, and what each shows: the language
// keys (message_page) of its texts and buttons, its icon and whether its second button is
// shown. Constant data; any thread.
#pragma once

namespace tables {

enum EnumMsgType {
  MSG_REPLACE = 0,
  MSG_FINISH = 1,
  MSG_CANCEL = 2,
  MSG_APP_EXIST = 3,
  MSG_PATH_ERROR = 4,
  MSG_LINK = 5,
  MSG_INSTALL_TIMEOUT = 6,
  MSG_VERIFY_FAILED = 7,
  MSG_URL_FAILED = 8,
  MSG_INTERNET_FAILED = 9,
  MSG_INTERNET_TIMEOUT = 10,
  MSG_NO_ENOUGH_SPACE = 11,
  MSG_START_BY_SHORTCUT = 12,
  // Beyond the original kinds: the proxy refused to connect (the user's settings must change).
  MSG_PROXY_REFUSED = 13,
  // The installer's own files cannot be kept: no private folder, a folder removed during the
  // run, a download held by a running program. The folder and the reason go with it.
  MSG_FILES_FAILED = 14,
};
// The kinds run from MSG_REPLACE to this one without gaps: tools and tests walk them all.
inline constexpr int kLastMessageKind = MSG_FILES_FAILED;

struct MessageBoxTexts {
  const char* describeKey;  // nullptr: the text stays empty
  const char* questionKey;
  const char* yesKey;
  const char* noKey;
  bool showNo;
  const char* icon;  // nullptr: no icon is set
};

inline constexpr const char* kIconHelp = "skin/message_help.png";
inline constexpr const char* kIconExclamation = "skin/message_exclamation.png";

// Kind 5 (and unknown kinds) set no texts.
const MessageBoxTexts& messageBoxTexts(int kind);

// The kind's enumerator name ("MSG_URL_FAILED"), for the log; "MSG_UNKNOWN" for others.
const char* messageKindName(int kind);

}  // namespace tables
