/*
 * Gives the user's Windows display language as a LangId.
 */
#include <windows.h>

#include "platform/ui_language.h"

namespace platform {

LangId userDefaultUiLanguage() { return static_cast<LangId>(GetUserDefaultUILanguage()); }

}  // namespace platform
