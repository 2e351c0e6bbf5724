/*
 * Derives local names from a download URL by cutting at slashes and dots, and swaps the host in a
 * URL. The log name is built from the file name, so both follow the same cutting rule, while the
 * stem cuts at a different dot.
 */
#include "config/download_names.h"

namespace {

std::string_view lastSegment(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

}  // namespace

std::string downloadStem(std::string_view extraDownloadUrl, std::string_view softwareName) {
  const std::size_t slash = extraDownloadUrl.rfind('/');
  if (slash == std::string_view::npos) return std::string(softwareName);
  // The first dot ends the stem: "/App.1.2.exe" gives "App", whereas downloadFileName cuts at the
  // last dot and keeps "App.1.2".
  const std::size_t dot = extraDownloadUrl.find('.', slash + 1);
  if (dot == std::string_view::npos) return std::string(softwareName);
  return std::string(extraDownloadUrl.substr(slash + 1, dot - slash - 1));
}

std::string downloadFileName(std::string_view extraDownloadUrl, std::string_view version) {
  std::string_view name = lastSegment(extraDownloadUrl);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  // Case matters here: a URL ending in ".EXE" gets ".apk".
  const bool installer = extraDownloadUrl.ends_with(".exe");
  return std::string(name) + "_" + std::string(version) + (installer ? ".exe" : ".apk");
}

std::string logFileName(std::string_view extraDownloadUrl, std::string_view runTimestamp) {
  std::string name = downloadFileName(extraDownloadUrl, runTimestamp);
  // Both possible extensions are four characters long, so replacing the last four is exact.
  return name.replace(name.size() - 4, 4, ".log");
}

std::string withDownloadHost(std::string_view url, std::string_view builtInHost, std::string_view host) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (!url.starts_with(scheme)) continue;
    const std::string_view rest = url.substr(scheme.size());
    // A match at the start is not enough: with "host" built in, "host2/x" and "host:80/x" stay
    // unchanged.
    if (!rest.starts_with(builtInHost)) break;
    const std::string_view tail = rest.substr(builtInHost.size());
    if (!tail.empty() && tail.front() != '/') break;  // another host that only begins alike
    return std::string(scheme) + std::string(host) + std::string(tail);
  }
  return std::string(url);
}
