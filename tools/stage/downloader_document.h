// The update server's answer text for one downloader entry: the <Downloader> document
// with the text around it, or the broken forms a test asks for. Pure; any thread.
#pragma once

#include <functional>
#include <string>

#include "stage/catalog.h"

namespace stage {

// expand replaces placeholders in element values (ports and digests known only at run time).
std::string downloaderAnswerText(const DownloaderAnswer& answer,
                                 const std::function<std::string(const std::string&)>& expand);

std::string escapeXml(std::string_view text);

}  // namespace stage
