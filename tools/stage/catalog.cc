/*
 * Keeps the stage's answers in maps behind one mutex. Setters replace the entry under a key;
 * getters return copies, so a caller holds no reference into a map once the lock is gone. URL
 * paths are normalised by urlPath when stored or removed but not when looked up, so getters need a
 * path that already has its single leading slash.
 */
#include "stage/catalog.h"

namespace stage {

// Only leading slashes are touched: "a/b" and "//a/b" both give "/a/b", and an empty name gives
// "/".
std::string urlPath(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return "/" + std::string(name);
}

// Takes no lock itself: the caller must hold mutex_.
template <typename Map>
std::optional<typename Map::mapped_type> Catalog::lookup(const Map& map, std::string_view key) {
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

void Catalog::addFile(std::string_view name, ServedFile file) {
  std::lock_guard lock(mutex_);
  files_[urlPath(name)] = std::move(file);
}

std::optional<ServedFile> Catalog::file(std::string_view path) const {
  std::lock_guard lock(mutex_);
  // The copy shares the body, so a response holding it keeps its bytes when addFile replaces the
  // entry.
  return lookup(files_, path);
}

void Catalog::addRedirect(std::string_view path, Redirect redirect) {
  std::lock_guard lock(mutex_);
  redirects_[urlPath(path)] = std::move(redirect);
}

void Catalog::removeRedirect(std::string_view path) {
  std::lock_guard lock(mutex_);
  redirects_.erase(urlPath(path));
}

std::optional<Redirect> Catalog::redirect(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return lookup(redirects_, path);
}

void Catalog::addDownloadPage(std::string_view path, std::string link) {
  std::lock_guard lock(mutex_);
  pages_[urlPath(path)] = std::move(link);
}

std::optional<std::string> Catalog::downloadPage(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return lookup(pages_, path);
}

void Catalog::setDownloader(std::string key, DownloaderAnswer answer) {
  std::lock_guard lock(mutex_);
  downloaders_[std::move(key)] = std::move(answer);
}

std::optional<DownloaderAnswer> Catalog::downloader(const std::string& softwareId,
                                                    const std::string& packageType) const {
  std::lock_guard lock(mutex_);
  // Without a package type the variant step is skipped, as its key would end in a bare slash.
  if (!packageType.empty()) {
    if (auto variant = lookup(downloaders_, softwareId + "/" + packageType)) return variant;
  }
  return lookup(downloaders_, softwareId);
}

void Catalog::setCrossEnd(std::string id, CrossEndAnswer answer) {
  std::lock_guard lock(mutex_);
  crossEnds_[std::move(id)] = std::move(answer);
}

CrossEndAnswer Catalog::crossEnd(const std::string& id) const {
  std::lock_guard lock(mutex_);
  if (auto answer = lookup(crossEnds_, id)) return *answer;
  if (auto anyId = lookup(crossEnds_, "*")) return *anyId;
  return {};
}

void Catalog::setAnswer(std::string_view path, CannedAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[urlPath(path)] = std::move(answer);
}

void Catalog::removeAnswer(std::string_view path) {
  std::lock_guard lock(mutex_);
  answers_.erase(urlPath(path));
}

std::optional<CannedAnswer> Catalog::answer(std::string_view path, std::optional<Service> service) const {
  std::lock_guard lock(mutex_);
  auto answer = lookup(answers_, path);
  // An answer bound to a service is also withheld when the caller passes no service.
  if (answer && answer->service && answer->service != service) return std::nullopt;
  return answer;
}

}  // namespace stage
