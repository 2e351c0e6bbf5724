/*
 * Runs one httplib server per configured listener over a single shared StageState. The first start
 * loads the data folder's catalog and opens the record file; each start then binds all listeners
 * before any of them accepts a request, and gives every listen loop its own thread. Requests pass
 * from httplib to the Dispatcher together with the listener they came in on. One mutex serializes
 * start, stop and running, while a second guards the count by which start waits for the worker
 * pools. The remaining calls work directly on the shared state.
 */
#include "stage/stage.h"

#include <sys/socket.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "stage/bounded_task_queue.h"
#include "stage/catalog_json.h"
#include "stage/dispatcher.h"
#include "stage/stage_state.h"

namespace stage {
namespace {

// 16 MiB (16 * 1,048,576 = 16,777,216 bytes), applied to each server as its payload limit.
constexpr std::size_t kMaxRequestBody = 16 << 20;
// Matches line breaks too, which "." would not, so a path with a decoded newline still reaches the
// handler.
constexpr const char* kAnyPath = "[\\s\\S]*";

bool readable(const std::filesystem::path& file) { return std::ifstream(file).good(); }

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// httplib listens with a backlog of 5: the ten connections a download engine opens at
// once would overflow it, and the dropped ones wait a second for their SYN to be resent.
// Linux lets a listening socket be given a new backlog.
class ListeningSocket : public httplib::Server {
 public:
  // svr_sock_ is protected in httplib::Server. Naming it through the derived class yields a
  // pointer to a member of the base, which works on any server without a cast. The socket must
  // already be bound.
  static bool widenBacklog(const httplib::Server& server, int backlog) {
    return ::listen((server.*(&ListeningSocket::svr_sock_)).load(), backlog) == 0;
  }
};

}  // namespace

struct Stage::Impl {
  // state is declared before dispatcher and so is built first; the dispatcher is constructed from
  // it.
  explicit Impl(StageOptions options) : state(std::move(options)), dispatcher(state) {}

  int loadDataCatalog(std::string* error);
  // Returns null on failure, with the StartResult to report in *result.
  std::unique_ptr<httplib::Server> makeServer(std::size_t index, std::string* error, int* result);
  // On failure the servers made so far stay in the list, and the caller must run shutDownServers.
  int bindAll(std::string* error);
  // Runs the listen loop of servers[index] on a thread of its own.
  void launch(std::size_t index);
  // Ends servers whether they listen yet or not: httplib only closes a bound socket
  // when its listen loop ends.
  void shutDownServers();

  StageState state;
  Dispatcher dispatcher;
  // Held for the whole of start and stop, so running() blocks until either has finished.
  mutable std::mutex lifecycle;
  bool running = false;
  // Set once the catalog and record file are in place and never reset, so a restart does not merge
  // the catalog again.
  bool prepared = false;
  std::vector<std::uint16_t> boundPorts;  // kept across a stop, for a restart on the same ports
  // servers, threads and listenEnded share one index. After a failed bind, threads is shorter than
  // servers until shutDownServers evens them out.
  std::vector<std::unique_ptr<httplib::Server>> servers;
  std::vector<std::thread> threads;
  // Each flag is allocated separately, so its address holds while the vector grows; a listen
  // thread keeps a raw pointer to it.
  std::vector<std::unique_ptr<std::atomic<bool>>> listenEnded;
  // Worker pools are made by each listen loop; start returns once all of them work.
  std::mutex poolsMutex;
  std::condition_variable poolsChanged;
  std::size_t poolsReady = 0;
};

int Stage::Impl::loadDataCatalog(std::string* error) {
  if (state.dataFolder.empty()) return 0;
  const std::filesystem::path file = state.dataFolder.root() / "catalog.json";
  std::ifstream in(file, std::ios::binary);
  // A catalog.json that is absent or cannot be opened is not an error; only one that fails to
  // apply stops the start.
  if (!in) return 0;
  std::ostringstream text;
  text << in.rdbuf();
  std::string reason;
  if (applyCatalogJson(text.str(), state.catalog, state.faults, &reason) != 0) {
    setError(error, file.string() + ": " + reason);
    return kCatalogInvalid;
  }
  return 0;
}

std::unique_ptr<httplib::Server> Stage::Impl::makeServer(std::size_t index, std::string* error, int* result) {
  const ListenerOptions& listener = state.options.listeners[index];
  std::unique_ptr<httplib::Server> server;
  if (listener.tls) {
    const TlsFiles& tls = state.options.tls;
    // Checked ahead of SSLServer, so that a missing file is reported by its path and not as an
    // unusable certificate.
    if (!readable(tls.certFile) || !readable(tls.keyFile)) {
      setError(error, "listener " + listener.name + ": no certificate " + tls.certFile.string() + " or key " +
                          tls.keyFile.string());
      *result = kTlsFilesMissing;
      return nullptr;
    }
    server = std::make_unique<httplib::SSLServer>(tls.certFile.c_str(), tls.keyFile.c_str());
    if (!server->is_valid()) {
      setError(error, "listener " + listener.name + ": the certificate or key cannot be used");
      *result = kTlsFilesMissing;
      return nullptr;
    }
  } else {
    server = std::make_unique<httplib::Server>();
  }
  const std::size_t threads = std::max<std::size_t>(1, state.options.threadsPerListener);
  // httplib calls this when the listen loop begins, not at bind, and takes ownership of the queue.
  // With the default 24 threads the second argument is 96.
  server->new_task_queue = [this, threads] {
    auto* queue = new BoundedTaskQueue(threads, threads * 4);
    std::lock_guard lock(poolsMutex);
    ++poolsReady;
    poolsChanged.notify_all();
    return queue;
  };
  server->set_keep_alive_max_count(100);
  server->set_keep_alive_timeout(state.options.keepAliveTimeout.count());
  server->set_read_timeout(5, 0);
  server->set_write_timeout(10, 0);
  server->set_payload_max_length(kMaxRequestBody);
  server->set_tcp_nodelay(true);
  // httplib's default adds SO_REUSEPORT, which would let a second stage share a taken port.
  server->set_socket_options([](socket_t socket) {
    // Lets a restart bind the same port while connections of the previous run are still in
    // TIME_WAIT.
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });

  // Captures the index and looks the listener up per request, so the handler sees the port that
  // bindAll stores after this server is made.
  const httplib::Server::Handler handler = [this, index](const httplib::Request& request, httplib::Response& response) {
    dispatcher.handle(state.listeners[index], request, response);
  };
  // httplib routes HEAD requests through the Get handlers as well.
  server->Get(kAnyPath, handler);
  server->Post(kAnyPath, handler);
  server->Put(kAnyPath, handler);
  server->Patch(kAnyPath, handler);
  server->Delete(kAnyPath, handler);
  server->Options(kAnyPath, handler);
  const httplib::Server::HandlerWithResponse explain = [this](const httplib::Request& request,
                                                               httplib::Response& response) {
    return dispatcher.explainRefusal(request, response);
  };
  // Runs for any status of 400 or above, whether httplib refused the request itself or
  // dispatcher.handle set the status.
  server->set_error_handler(explain);
  // The logger is called for answered requests as well as refused ones, so recordRefusal receives
  // both.
  server->set_logger([this, index](const httplib::Request& request, const httplib::Response& response) {
    dispatcher.recordRefusal(state.listeners[index], request, response);
  });
  return server;
}

int Stage::Impl::bindAll(std::string* error) {
  // Handlers index this list, so it is complete before any server can take a request.
  state.listeners.clear();
  for (const ListenerOptions& options : state.options.listeners) state.listeners.push_back({options, 0});
  for (std::size_t i = 0; i < state.options.listeners.size(); ++i) {
    const ListenerOptions& options = state.options.listeners[i];
    int result = kBindFailed;
    auto server = makeServer(i, error, &result);
    if (!server) return result;
    // On a restart the earlier port wins over the configured one: a listener with port 0 that was
    // given 40123 asks for 40123 again. A failed restart leaves boundPorts alone, so the next
    // attempt tries the same ports.
    std::uint16_t port = i < boundPorts.size() ? boundPorts[i] : options.port;
    if (port == 0) {
      const int bound = server->bind_to_any_port(options.bindAddress);
      port = bound > 0 ? static_cast<std::uint16_t>(bound) : 0;
    } else if (!server->bind_to_port(options.bindAddress, port)) {
      port = 0;
    }
    // From here port 0 means that the bind failed; a backlog that cannot be widened counts as a
    // failure too.
    const bool listening = port != 0 && ListeningSocket::widenBacklog(*server, 128);
    // Kept even when it failed, so that shutDownServers closes a socket it may hold.
    servers.push_back(std::move(server));
    if (!listening) {
      // The wanted port is worked out again because port has been reset to 0 if the bind failed.
      setError(error, "listener " + options.name + ": cannot listen on " + options.bindAddress + " port " +
                          std::to_string(i < boundPorts.size() ? boundPorts[i] : options.port));
      return kBindFailed;
    }
    state.listeners[i].port = port;
  }
  return kStarted;
}

// Must be called in index order, since it appends to lists that are read by index. The thread
// holds raw pointers into servers and listenEnded, so neither may be cleared before it is joined.
void Stage::Impl::launch(std::size_t index) {
  listenEnded.push_back(std::make_unique<std::atomic<bool>>(false));
  threads.emplace_back([server = servers[index].get(), ended = listenEnded.back().get()] {
    server->listen_after_bind();
    *ended = true;
  });
}

void Stage::Impl::shutDownServers() {
  // If the third of three listeners fails to bind, no thread exists yet and all three loops are
  // launched here, just to be ended below.
  for (std::size_t i = threads.size(); i < servers.size(); ++i) launch(i);
  // Comes before the joins: a response still held by a fault would keep its worker busy and its
  // listen loop from ending.
  state.faults.shutdown();
  // stop has no effect on a server that is not running yet, so each one is awaited first. The flag
  // covers a loop that ended at once, which would otherwise be waited for forever.
  for (std::size_t i = 0; i < servers.size(); ++i) {
    while (!servers[i]->is_running() && !*listenEnded[i]) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    servers[i]->stop();
  }
  for (auto& thread : threads) thread.join();
  threads.clear();
  servers.clear();
  listenEnded.clear();
}

Stage::Stage(StageOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Stage::~Stage() { stop(); }

int Stage::start(std::string* error) {
  std::lock_guard lock(impl_->lifecycle);
  if (impl_->running) return kAlreadyRunning;
  StageState& state = impl_->state;
  // A start that fails in this block leaves prepared false, so the next one repeats both steps.
  if (!impl_->prepared) {
    if (const int result = impl_->loadDataCatalog(error); result != 0) return result;
    if (!state.options.recordFile.empty() && !state.log.writeTo(state.options.recordFile)) {
      setError(error, "cannot append to " + state.options.recordFile.string());
      return kRecordFileFailed;
    }
    impl_->prepared = true;
  }
  // Undoes the shutdown that an earlier stop or failed start left on the faults.
  state.faults.reopen();
  if (const int result = impl_->bindAll(error); result != kStarted) {
    impl_->shutDownServers();
    return result;
  }
  {
    // Listen loops of an earlier run, or of a failed start, have raised the count. A leftover 3
    // with three servers would end the wait below at once.
    std::lock_guard pools(impl_->poolsMutex);
    impl_->poolsReady = 0;
  }
  // Filled only when every listener is bound, so the list is either complete or unchanged.
  impl_->boundPorts.clear();
  for (const auto& listener : state.listeners) impl_->boundPorts.push_back(listener.port);
  for (std::size_t i = 0; i < impl_->servers.size(); ++i) impl_->launch(i);
  // Each listen loop makes one pool, hence the comparison with the number of servers. The wait is
  // capped at ten seconds, and start reports kStarted either way.
  std::unique_lock pools(impl_->poolsMutex);
  impl_->poolsChanged.wait_for(pools, std::chrono::seconds(10),
                               [this] { return impl_->poolsReady == impl_->servers.size(); });
  impl_->running = true;
  return kStarted;
}

void Stage::stop() {
  std::lock_guard lock(impl_->lifecycle);
  // Makes a repeated stop, or the destructor's stop after an explicit one, do nothing.
  if (!impl_->running) return;
  impl_->shutDownServers();
  impl_->running = false;
}

bool Stage::running() const {
  std::lock_guard lock(impl_->lifecycle);
  return impl_->running;
}

// Still gives the last port after a stop, because only bindAll clears the listener list.
std::uint16_t Stage::port(std::string_view listener) const {
  const ListenerInfo* found = impl_->state.listener(listener);
  return found ? found->port : 0;
}

std::string Stage::baseUrl(std::string_view listener) const {
  const ListenerInfo* found = impl_->state.listener(listener);
  return found ? found->baseUrl() : std::string();
}

std::string Stage::serviceUrl(Service service, bool preferTls) const {
  return impl_->state.serviceBaseUrl(service, preferTls);
}

std::vector<EnvironmentLine> Stage::environment() const { return environmentLines(impl_->state); }

const TlsFiles& Stage::tls() const { return impl_->state.options.tls; }

void Stage::addFile(std::string_view name, std::string bytes, FileOptions options) {
  impl_->state.catalog.addFile(name, {std::make_shared<MemoryBody>(std::move(bytes)), std::move(options)});
}

void Stage::addPatternFile(std::string_view name, std::uint64_t size, std::uint64_t seed, FileOptions options) {
  impl_->state.catalog.addFile(name, {std::make_shared<PatternBody>(size, seed), std::move(options)});
}

std::string Stage::fileMd5(std::string_view name) const {
  // urlPath brings the name to the form files are looked up by; the data folder is searched if the
  // catalog has no such file.
  const auto file = impl_->state.findFile(urlPath(name));
  return file ? file->body->md5() : std::string();
}

void Stage::addRedirect(std::string_view path, std::string target, int status) {
  impl_->state.catalog.addRedirect(path, {std::move(target), status});
}

void Stage::addDownloadPage(std::string_view path, std::string link) {
  impl_->state.catalog.addDownloadPage(path, std::move(link));
}

void Stage::setDownloader(std::string key, DownloaderAnswer answer) {
  impl_->state.catalog.setDownloader(std::move(key), std::move(answer));
}

void Stage::setCrossEnd(std::string id, CrossEndAnswer answer) {
  impl_->state.catalog.setCrossEnd(std::move(id), std::move(answer));
}

void Stage::setAnswer(std::string_view path, CannedAnswer answer) {
  impl_->state.catalog.setAnswer(path, std::move(answer));
}

// Works before or during a run. Entries added before the first start are already there when the
// data folder's catalog.json is merged.
int Stage::loadCatalog(const std::string& json, std::string* error) {
  return applyCatalogJson(json, impl_->state.catalog, impl_->state.faults, error);
}

std::string Stage::expand(const std::string& text) const { return impl_->state.expand(text); }

void Stage::setFaults(std::string_view path, const Faults& faults) {
  // kEveryPath is a marker, not a path, so it must bypass urlPath; clearFaults has to form its key
  // the same way.
  impl_->state.faults.set(path == kEveryPath ? std::string(path) : urlPath(path), faults);
}

void Stage::clearFaults(std::string_view path) {
  impl_->state.faults.clear(path == kEveryPath ? std::string(path) : urlPath(path));
}

void Stage::clearAllFaults() { impl_->state.faults.clearAll(); }

std::vector<RecordedRequest> Stage::requests() const { return impl_->state.log.since(0); }

std::vector<RecordedRequest> Stage::requestsTo(std::string_view path) const {
  std::vector<RecordedRequest> matching;
  for (auto& request : impl_->state.log.since(0)) {
    // Compared as given, without urlPath, so the caller must spell the path as it was recorded.
    if (request.path == path) matching.push_back(std::move(request));
  }
  return matching;
}

void Stage::clearRequests() { impl_->state.log.clear(); }

bool Stage::waitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->state.log.waitFor([path](const RecordedRequest& request) { return request.path == path; }, count,
                                  timeout);
}

}  // namespace stage
