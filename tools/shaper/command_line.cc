/*
 * Reads the proxy's command line into a ProgramOptions, refusing values out of range before they
 * are converted to integers or durations. parseCommandLine() walks the name and value pairs, and
 * parseByteCount() strips a unit suffix before handing the digits to parseNumber(). Everything is
 * gathered in a local object and moved to the caller at the end, so a failed parse leaves the
 * caller's options untouched.
 */
#include "shaper/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace shaper {
namespace {

// Accepts a number only if it fills the whole text, so "12x" is refused. from_chars() also reads
// "inf" and "nan", which the isfinite() test turns away.
std::optional<double> parseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

}  // namespace

// A suffix ending in i counts in powers of 1024, a single letter in powers of 1000: 10Mi gives
// 10485760 and 12.5M gives 12500000. K may be lower case, M and G may not. A unit of 0 marks an
// unknown prefix, and a suffix with no number before it fails in parseNumber().
std::optional<double> parseByteCount(std::string_view text) {
  double unit = 1;
  if (text.size() >= 2 && text.back() == 'i') {
    const char prefix = text[text.size() - 2];
    unit = prefix == 'K' || prefix == 'k' ? 1024.0 : prefix == 'M' ? 1048576.0 : prefix == 'G' ? 1073741824.0 : 0;
    if (unit == 0) return std::nullopt;
    text.remove_suffix(2);
  } else if (!text.empty() && !std::isdigit(static_cast<unsigned char>(text.back()))) {
    const char prefix = text.back();
    unit = prefix == 'K' || prefix == 'k' ? 1e3 : prefix == 'M' ? 1e6 : prefix == 'G' ? 1e9 : 0;
    if (unit == 0) return std::nullopt;
    text.remove_suffix(1);
  }
  const auto value = parseNumber(text);
  if (!value) return std::nullopt;
  return *value * unit;
}

std::string usageText() {
  return R"(usage: shaper --to ADDRESS:PORT [options]
A TCP proxy on loopback that makes a local server look far away, for benchmarks and tests.
Listening and target addresses must be loopback (127.0.0.0/8, ::1, localhost).

  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:0, any free port)
  --to ADDRESS:PORT      the server behind the proxy
  --rtt-ms MS            round trip added: half each way, one more for a new connection
  --rate BYTES           per second, each direction of each connection (12.5M, 10Mi, ...)
  --shared-rate BYTES    per second, each direction, all connections together
  --cut-every BYTES      reset each connection after a random count of bytes to the client,
                         evenly between half and one and a half times this
  --seed N               seed of the cuts (default 1); the same seed cuts the same way
  --window BYTES         bytes one direction of a connection holds (default 4Mi)
  --lifetime SECONDS     ends by itself after this long (default 600)
  --port-file FILE       write the port it listens on into FILE once it listens

Prints "listening ADDRESS:PORT" when ready; at the end, the connections, cuts and bytes
it carried. Ends on SIGINT or SIGTERM.
)";
}

int parseCommandLine(int argc, const char* const* argv, ProgramOptions& out, std::string* error) {
  auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return -1;
  };
  ProgramOptions options;
  // The default goes through the same parser as a given address, so --listen simply overwrites it.
  if (parseLoopbackEndpoint("127.0.0.1:0", options.shaper.listen, error) != 0) return -1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "-h" || name == "--help") {
      // Parsing goes on after --help, so a bad option behind it still fails; help merely lifts the
      // demand for --to.
      options.help = true;
      continue;
    }
    if (i + 1 >= argc) return fail(std::string(name) + " wants a value (see --help)");
    const std::string_view value = argv[++i];
    // Both readings are tried before the name is looked at, and a failure matters only in the
    // branch that uses it. A file name for --port-file therefore passes although it is no number.
    const auto bytes = parseByteCount(value);
    const auto number = parseNumber(value);
    if (name == "--listen" || name == "--to") {
      if (parseLoopbackEndpoint(value, name == "--to" ? options.shaper.target : options.shaper.listen, error) != 0) return -1;
    } else if (name == "--rtt-ms") {
      if (!number) return fail("--rtt-ms wants milliseconds");
      // Going to microseconds before rounding keeps fractions of a millisecond: 2.5 becomes 2500.
      options.shaper.roundTrip = std::chrono::microseconds(std::llround(*number * 1000));
    } else if (name == "--rate" || name == "--shared-rate") {
      if (!bytes) return fail(std::string(name) + " wants bytes per second, as 12.5M or 10Mi");
      (name == "--rate" ? options.shaper.connectionRate : options.shaper.sharedRate) = *bytes;
    } else if (name == "--cut-every" || name == "--window") {
      // The lower bound refuses 0 and fractions such as 0.5, which the casts below would cut to 0.
      // The upper bound keeps the count well inside 64 bits.
      if (!bytes || *bytes < 1 || *bytes > 1e15) return fail(std::string(name) + " wants a count of bytes");
      if (name == "--cut-every") options.shaper.cutMean = static_cast<std::uint64_t>(*bytes);
      else options.shaper.window = static_cast<std::size_t>(*bytes);
    } else if (name == "--seed") {
      // The number arrives as a double, so a fraction is found by comparing it with its floor, and
      // the limit keeps the cast to 64 bits in range.
      if (!number || *number != std::floor(*number) || *number > 1e18) return fail("--seed wants a whole number");
      options.shaper.seed = static_cast<std::uint64_t>(*number);
    } else if (name == "--lifetime") {
      if (!number || *number <= 0) return fail("--lifetime wants seconds");
      options.shaper.lifetime = std::chrono::milliseconds(std::llround(*number * 1000));
    } else if (name == "--port-file") {
      options.portFile = std::string(value);
    } else {
      return fail("unknown option " + std::string(name) + " (see --help)");
    }
  }
  if (!options.help && options.shaper.target.empty()) return fail("--to is required (see --help)");
  out = std::move(options);
  return 0;
}

}  // namespace shaper
