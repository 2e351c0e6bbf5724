/*
 * Builds a window class name from a zipped skin held in memory: the configure file is read from
 * the archive, the id is cut out by string searches and joined to the prefix. An unreadable file
 * gives an empty name, while a missing id leaves the bare prefix.
 */
#include "app/downloader_id_text.h"

#include "skinkit/zip_archive.h"

namespace app {

std::string downloaderIdText(std::string_view configureXml) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (configureXml.substr(0, kByteOrderMark.size()) == kByteOrderMark) configureXml.remove_prefix(kByteOrderMark.size());
  const std::size_t name = configureXml.find("Downloader_id");
  if (name == std::string_view::npos) return {};
  const std::size_t equals = configureXml.find('=', name);
  if (equals == std::string_view::npos || equals + 2 > configureXml.size()) return {};
  // Steps over the "=" and the opening quote, so text="327" starts at the 3; the check above keeps
  // this position within the text.
  const std::size_t begin = equals + 2;
  const std::size_t quote = configureXml.find('"', begin);
  if (quote == std::string_view::npos) return {};
  return std::string(configureXml.substr(begin, quote - begin));
}

std::string windowClassNameFromSkin(std::span<const unsigned char> skinZip) {
  if (skinZip.empty()) return {};
  const skinkit::ZipArchive archive(skinZip);
  const auto configure = archive.read(kConfigurePath);
  if (!configure) return {};
  return std::string(kClassNamePrefix) + downloaderIdText(*configure);
}

}  // namespace app
