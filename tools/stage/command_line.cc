/*
 * Reads the arguments in one pass from left to right, so each option acts on what the earlier ones
 * left behind. Options about listeners look an entry up by name and change it in place, and
 * --listen appends a new one when the name is not taken. The small parsers report failure by
 * returning false or null, which parseCommandLine turns into -1 and a text. Values are stored as
 * they are read, so after a failure the options still hold those of the earlier arguments.
 */
#include "stage/command_line.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace stage {
namespace {

// Takes plain decimal digits only: "8080" gives 8080, "80a" fails because parsing stops before the
// end, and "70000" parses but is above 65535. Zero passes, so a caller that can't use it must
// check. port is written only on success.
bool parsePort(std::string_view text, std::uint16_t& port) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// The pointer leads into options.listeners, so it must not be used after a push_back on that
// vector. Null when no listener has the name.
ListenerOptions* listenerNamed(StageOptions& options, std::string_view name) {
  for (auto& listener : options.listeners) {
    if (listener.name == name) return &listener;
  }
  return nullptr;
}

// NAME=http|https:PORT[:SERVICE,SERVICE...]
bool parseListener(std::string_view text, ListenerOptions& out, std::string& error) {
  // Traced for "web=https:8443:log-server": the name is "web", rest becomes
  // "https:8443:log-server", the scheme "https", the port 8443, and "log-server" is looked up as a
  // service. out is filled along the way, so it may be half set when this fails.
  const std::size_t equals = text.find('=');
  // The comma operator stores the reason first and then yields false as the return value; the
  // other failures here do the same.
  if (equals == 0 || equals == std::string_view::npos) return error = "--listen wants NAME=SCHEME:PORT[:SERVICES]", false;
  out.name = std::string(text.substr(0, equals));
  std::string_view rest = text.substr(equals + 1);
  const std::size_t colon = rest.find(':');
  // Without a colon this is all of rest, so "web=ftp" is refused for its scheme and "web=http"
  // gets as far as the missing port.
  const std::string_view scheme = rest.substr(0, colon);
  if (scheme != "http" && scheme != "https") return error = "--listen: scheme must be http or https", false;
  out.tls = scheme == "https";
  if (colon == std::string_view::npos) return error = "--listen: the port is missing", false;
  rest = rest.substr(colon + 1);
  const std::size_t servicesStart = rest.find(':');
  if (!parsePort(rest.substr(0, servicesStart), out.port)) return error = "--listen: bad port", false;
  // With no second colon, the port check above took the whole remainder, and out.services stays as
  // the caller passed it.
  if (servicesStart == std::string_view::npos) return true;
  std::string_view services = rest.substr(servicesStart + 1);
  while (!services.empty()) {
    const std::size_t comma = services.find(',');
    const std::string_view name = services.substr(0, comma);
    const auto service = serviceFromName(name);
    if (!service) return error = "--listen: unknown service " + std::string(name), false;
    out.services.push_back(*service);
    // The loop ends once nothing is left, so a comma at the very end is accepted, while two commas
    // in a row pass an empty name to serviceFromName.
    services = comma == std::string_view::npos ? std::string_view() : services.substr(comma + 1);
  }
  return true;
}

}  // namespace

std::string usageText() {
  return R"(usage: stage [options]
Plays the maker's services on loopback for tests, the demo and benchmarks: the update
server, the download host, the collectors, the log server and geolocation.

  --data DIR           files the download host serves; DIR/catalog.json is loaded when present
  --catalog FILE       a catalog document to load as well
  --bind ADDRESS       address of the default listeners (default 127.0.0.1)
  --http-port N        port of the "http" listener (default 0: any free port)
  --https-port N       port of the "https" listener
  --collector-port N   port of the "collector" listener (HTTPS, the data collector)
  --listen NAME=SCHEME:PORT[:SERVICE,...]
                       another listener (or replace a default one) serving those services
  --host SERVICE=NAME  SERVICE answers only requests for host NAME
  --tls-dir DIR        ca.pem, server.pem and server.key (default: the build's test CA)
  --record FILE        append every request to FILE as JSON lines
  --print-env          print the installer's settings for this stage (NAME=value) on stdout
  --env-file FILE      write them to FILE once listening
  --threads N          worker threads per listener (default 24)
  --help               this text

Services: update-server download-host ga-collect ga4-collect alert-collector
data-collector feedback-service log-server geolocation.
Control endpoint (loopback only): /_stage/health, /_stage/env, /_stage/requests,
/_stage/faults, /_stage/catalog. SIGINT or SIGTERM stops it.
)";
}

// out comes in with the default listeners already in it; --bind and the port options work on those
// entries.
int parseCommandLine(int argc, const char* const* argv, ProgramOptions& out, std::string* error) {
  std::string reason;
  // error may be null; the caller then learns of the failure from -1 alone.
  const auto fail = [&](std::string text) {
    if (error) *error = std::move(text);
    return -1;
  };
  // Skips the program name, so argc must be at least 1. The views point into argv, which outlives
  // the call.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    // Moves i on, so the loop doesn't read the argument as an option. At the end of the list it
    // returns an empty view, which makes a missing value and an empty one the same error below.
    const auto value = [&]() -> std::string_view { return i + 1 < args.size() ? args[++i] : std::string_view(); };
    if (option == "--help" || option == "-h") {
      // Parsing goes on after this, so a bad option later on the line still makes the call fail.
      out.help = true;
    } else if (option == "--print-env") {
      out.printEnv = true;
    } else if (option == "--data" || option == "--catalog" || option == "--record" || option == "--env-file" ||
               option == "--tls-dir" || option == "--bind" || option == "--threads" || option == "--host" ||
               option == "--listen" || option.ends_with("-port")) {
      // The next argument is taken whatever it looks like: "--data --help" names a folder
      // "--help".
      const std::string_view argument = value();
      if (argument.empty()) return fail(std::string(option) + " needs a value");
      if (option == "--data") {
        out.stage.dataDir = argument;
      } else if (option == "--catalog") {
        out.catalogFile = argument;
      } else if (option == "--record") {
        out.stage.recordFile = argument;
      } else if (option == "--env-file") {
        out.envFile = argument;
      } else if (option == "--tls-dir") {
        const std::filesystem::path folder = argument;
        out.stage.tls = {folder / "ca.pem", folder / "server.pem", folder / "server.key"};
      } else if (option == "--bind") {
        // Reaches only the listeners known at this point. One that a later --listen adds under a
        // new name keeps the default address of ListenerOptions.
        for (auto& listener : out.stage.listeners) listener.bindAddress = argument;
      } else if (option == "--threads") {
        std::uint16_t threads = 0;
        // Borrowing the port parser limits the count to 1 through 65535.
        if (!parsePort(argument, threads) || threads == 0) return fail("--threads wants a positive number");
        out.stage.threadsPerListener = threads;
      } else if (option == "--host") {
        const std::size_t equals = argument.find('=');
        const auto service = serviceFromName(argument.substr(0, equals));
        // The lookup above may run on an argument without "=", since substr then yields all of it;
        // this test refuses that case before equals is used as a position.
        if (!service || equals == std::string_view::npos) return fail("--host wants SERVICE=NAME");
        out.stage.hostNames[*service] = std::string(argument.substr(equals + 1));
      } else if (option == "--listen") {
        ListenerOptions listener;
        if (!parseListener(argument, listener, reason)) return fail(reason);
        if (ListenerOptions* existing = listenerNamed(out.stage, listener.name)) {
          // A replaced listener keeps its address, so an earlier --bind still holds; scheme, port
          // and services all come from the new text.
          listener.bindAddress = existing->bindAddress;
          *existing = listener;
        } else {
          out.stage.listeners.push_back(listener);
        }
      } else {
        const std::string_view name = option.substr(2, option.size() - 2 - 5);  // "--http-port" -> "http"
        // The name is looked up rather than compared with a fixed list, so "--web-port 9000" works
        // once an earlier --listen has added "web".
        ListenerOptions* listener = listenerNamed(out.stage, name);
        if (!listener) return fail("unknown option " + std::string(option));
        if (!parsePort(argument, listener->port)) return fail(std::string(option) + " wants a port number");
      }
    } else {
      return fail("unknown option " + std::string(option));
    }
  }
  return 0;
}

}  // namespace stage
