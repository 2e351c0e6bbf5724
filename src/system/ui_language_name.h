// A name for the user's interface language, "<language>_<country or region>" in English
// ("English_United States"), for the installer's telemetry. Reentrant.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace FuntionImpl {

struct LanguageName {
  std::uint16_t langId;
  std::string_view name;
};

// The user's interface language, named.
std::string uiLanguageName();

// The name of a Windows language identifier; one the list lacks gives "0x%.4x_0x%.4x".
std::string uiLanguageNameFor(std::uint16_t langId);

// Every named identifier, sorted.
std::span<const LanguageName> languageNames();

}  // namespace FuntionImpl
