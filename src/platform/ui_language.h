// The user's interface language as a Windows language identifier (LANGID: primary
// language in the low 10 bits, sub-language above), which the installer's language tables
// are keyed by. Reentrant: every call asks the system again.
#pragma once

#include <cstdint>

namespace platform {

using LangId = std::uint16_t;

inline constexpr LangId kLangIdEnglishUnitedStates = 1033;
// What Windows reports for a language that has no identifier of its own.
inline constexpr LangId kLangIdCustomUnspecified = 0x1000;

LangId userDefaultUiLanguage();

}  // namespace platform
