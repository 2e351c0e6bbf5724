// Names a run derives from the skin's Extra_download_url label: the download stem (folder
// name), the download file name and the run's log file name. Pure text functions.
#pragma once

#include <string>
#include <string_view>

// The last path segment of the URL up to its first '.'; the product name when the URL has no
// '/' or no '.' after it.
std::string downloadStem(std::string_view extraDownloadUrl, std::string_view softwareName);

// The last path segment cut before its last '.', then '_', the version text, and ".exe" when
// the URL ends with ".exe", else ".apk".
std::string downloadFileName(std::string_view extraDownloadUrl, std::string_view version);

// The download file name with the run's time stamp for the version and ".log" for its
// extension.
std::string logFileName(std::string_view extraDownloadUrl, std::string_view runTimestamp);

// The URL with its host `builtInHost` (the product download host the packed configure.xml was
// written with) replaced by `host`, the setting's value at run time; any other URL unchanged.
std::string withDownloadHost(std::string_view url, std::string_view builtInHost, std::string_view host);
