// The start-up's look at the embedded configure.xml: the downloader id text cut out by plain
// text search, before any window or XML parser exists, to name the single-instance window
// class. Pure; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view kClassNamePrefix = "CV_UI_Frame_";
inline constexpr std::string_view kConfigurePath = "configure\\configure.xml";

// From "Downloader_id", the first "=", and from two characters after it up to the next
// double quote: `<Label name="Downloader_id" text="327" />` gives "327". A leading UTF-8
// byte-order mark is skipped. Empty when the name, the "=" or the closing quote is missing.
std::string downloaderIdText(std::string_view configureXml);

// "CV_UI_Frame_" + the id text of the zipped skin's configure.xml; empty when the archive
// or that file cannot be read (the window test is then skipped).
std::string windowClassNameFromSkin(std::span<const unsigned char> skinZip);

}  // namespace app
