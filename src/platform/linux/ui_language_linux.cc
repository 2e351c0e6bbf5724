/*
 * Derives the user's UI language id from the POSIX messages locale.
 */
#include "platform/linux/posix_locale.h"
#include "platform/ui_language.h"

namespace platform {

LangId userDefaultUiLanguage() { return linux_os::langIdFromPosixLocale(linux_os::messagesLocaleName()); }

}  // namespace platform
