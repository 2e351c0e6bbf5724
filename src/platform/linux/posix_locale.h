// Maps a POSIX locale name ("es_MX.UTF-8", "sr_RS@latin", "C") to the Windows language
// identifier of the same language and region. Pure apart from messagesLocaleName(), which
// reads the environment; any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui_language.h"

namespace platform::linux_os {

// The locale that decides the language of messages: LC_ALL, else LC_MESSAGES, else LANG
// (the first that is set and not empty); "C" when none is.
std::string messagesLocaleName();

// "C", "POSIX", empty or malformed names give English (United States), as the C locale
// speaks English; a well-formed language without an identifier gives
// kLangIdCustomUnspecified; a known language in an unknown region gives the language's
// usual identifier.
LangId langIdFromPosixLocale(std::string_view locale);

}  // namespace platform::linux_os
