/*
 * Answers the lookups that request handling and the Stage calls share: which listener serves a
 * service, under what URL, and which file a path means. Service URLs build on the listener choice,
 * and placeholders build on file lookup and listener URLs. Ports are those stored at bind time, so
 * URLs are meaningful only once the listeners are bound.
 */
#include "stage/stage_state.h"

#include <algorithm>
#include <strings.h>

namespace stage {

std::string ListenerInfo::hostForUrls() const {
  const std::string& address = options.bindAddress;
  if (address.empty() || address == "0.0.0.0") return "127.0.0.1";
  if (address == "::") return "[::1]";
  if (address.find(':') != std::string::npos) return "[" + address + "]";
  return address;
}

std::string ListenerInfo::baseUrl() const { return scheme() + "://" + hostForUrls() + ":" + std::to_string(port); }

// options is declared first, so it is already filled when log and dataFolder read from it.
StageState::StageState(StageOptions stageOptions)
    : options(std::move(stageOptions)), log(options.recordCapacity), dataFolder(options.dataDir) {}

// A listener with an empty list takes what no listener names. With the defaults, "collector" names
// DataCollector, so "http" and "https" serve everything except that.
bool StageState::serves(const ListenerInfo& listener, Service service) const {
  const auto names = [service](const ListenerInfo& candidate) {
    const auto& services = candidate.options.services;
    return std::find(services.begin(), services.end(), service) != services.end();
  };
  if (!listener.options.services.empty()) return names(listener);
  return std::none_of(listeners.begin(), listeners.end(), names);
}

bool StageState::answersHost(Service service, std::string_view host) const {
  const auto bound = options.hostNames.find(service);
  if (bound == options.hostNames.end() || bound->second.empty()) return true;
  // The sizes must match first: strncasecmp looks at host.size() characters only and would accept
  // a mere prefix. Case is ignored, as host names require.
  return bound->second.size() == host.size() && strncasecmp(bound->second.data(), host.data(), host.size()) == 0;
}

const ListenerInfo* StageState::listener(std::string_view name) const {
  for (const auto& candidate : listeners) {
    if (candidate.options.name == name) return &candidate;
  }
  return nullptr;
}

const ListenerInfo* StageState::listenerFor(Service service, bool preferTls) const {
  const ListenerInfo* other = nullptr;
  for (const auto& candidate : listeners) {
    if (!serves(candidate, service)) continue;
    if (candidate.options.tls == preferTls) return &candidate;
    if (!other) other = &candidate;
  }
  return other;
}

std::string StageState::serviceBaseUrl(Service service, bool preferTls) const {
  const ListenerInfo* found = listenerFor(service, preferTls);
  if (!found) return {};
  const auto named = options.hostNames.find(service);
  const std::string host =
      named != options.hostNames.end() && !named->second.empty() ? named->second : found->hostForUrls();
  return found->scheme() + "://" + host + ":" + std::to_string(found->port);
}

std::optional<ServedFile> StageState::findFile(std::string_view path) const {
  if (auto file = catalog.file(path)) return file;
  return dataFolder.open(path);
}

std::string StageState::placeholderValue(std::string_view name) const {
  const auto fileFact = [this](std::string_view file, bool digest) -> std::string {
    const auto found = findFile(urlPath(file));
    if (!found) return {};
    return digest ? found->body->md5() : std::to_string(found->body->size());
  };
  if (name.starts_with("md5:")) return fileFact(name.substr(4), true);
  if (name.starts_with("size:")) return fileFact(name.substr(5), false);
  if (const ListenerInfo* named = listener(name)) return named->baseUrl();
  return "${" + std::string(name) + "}";
}

std::string StageState::expand(const std::string& text) const {
  std::string out;
  std::size_t position = 0;
  while (position < text.size()) {
    // In "a${http}b" open is 1 and close is 7, so the name is the four characters from 3 and the
    // scan resumes at 8. Inserted values are not expanded again, and an unclosed "${" is copied as
    // it stands.
    const std::size_t open = text.find("${", position);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open + 2);
    if (close == std::string::npos) break;
    out.append(text, position, open - position);
    out += placeholderValue(std::string_view(text).substr(open + 2, close - open - 2));
    position = close + 1;
  }
  out.append(text, std::min(position, text.size()), std::string::npos);
  return out;
}

}  // namespace stage
