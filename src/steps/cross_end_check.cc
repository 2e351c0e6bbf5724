/*
 * Decides on a background thread whether the tracking flag stays set. The thread function sleeps
 * for the start delay, cuts an id out of the program's file name, asks the server about it through
 * the given fetch and reads the status from the answer. It can clear the shared atomic flag but
 * does not set it, so a flag cleared elsewhere stays cleared.
 */
#include "steps/cross_end_check.h"

#include <cstdlib>
#include <thread>

#include "config/download_info_query.h"
#include "log/log.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view kStatusMember = "\"status\":";

// The id comes from a file name anyone can choose: bytes beyond the unreserved ones are
// percent-encoded so that it stays one query value.
std::string queryValue(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Goes through unsigned char because plain char may be signed, and a negative value would give
    // a negative index into kDigits. A blank (0x20) becomes "%20".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || ch == '-' || ch == '_' ||
        ch == '.' || ch == '~') {
      out += ch;
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> crossEndId(std::string_view programPath) {
  const std::size_t separator = programPath.find_last_of("/\\");
  const std::string_view fileName =
      separator == std::string_view::npos ? programPath : programPath.substr(separator + 1);
  const std::size_t underscore = fileName.rfind('_');
  const std::size_t dot = fileName.rfind('.');
  if (underscore == std::string_view::npos || dot == std::string_view::npos) return std::nullopt;
  if (dot < underscore) return std::nullopt;  // "x.y_z": no id between them
  // For "dir/setup_a1b2.exe" the underscore is at 5 and the dot at 10, so 4 characters from 6 give
  // "a1b2". "setup_.exe" gives an empty id, which still counts as present.
  return std::string(fileName.substr(underscore + 1, dot - underscore - 1));
}

std::string crossEndCheckUrl(const std::string& id, bool marker, int siteId) {
  using settings::Setting;
  // As the download-information query: the marker picks the server, never the scheme.
  std::string base = settings::updateQueryScheme();
  base += settings::value(marker || isChinaSiteId(siteId) ? Setting::ChinaUpdateServer : Setting::UpdateServer);
  return base + "/download/checkCross?cross_end_id=" + queryValue(id);
}

std::optional<long> crossEndStatus(std::string_view body) {
  const std::size_t member = body.find(kStatusMember);
  if (member == std::string_view::npos) return std::nullopt;
  const std::size_t start = member + kStatusMember.size();
  const std::size_t comma = body.find(',', start);
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string digits(body.substr(start, comma - start));
  // strtol gives 0 for text without a number, which the caller treats like any other status that
  // is not 200.
  return std::strtol(digits.c_str(), nullptr, 10);
}

int VerifyCrossEndIdThreadFunc(const CrossEndCheck& check) {
  std::this_thread::sleep_for(check.startDelay);
  LOG(INFO) << " Verify CEI step1";
  // The pointer is used without a test and again after the fetch, so the flag must exist and
  // outlive this thread's run.
  std::atomic<bool>& enabled = *check.spTrackEnabled;
  const std::optional<std::string> id = crossEndId(check.programPath);
  if (!id) {
    enabled = false;
  } else if (check.fetch) {
    const std::string url = crossEndCheckUrl(*id, hasDownloaderMarker(check.programFolder), check.siteId);
    LOG(INFO) << " Verify CEI step2";
    std::string body;
    const int result = check.fetch(url, body);
    LOG(INFO) << " Verify CEI step3: " << result;
    // A failed transfer says nothing about the id, so the flag keeps its value; an answer without
    // a status, or with one other than 200, clears it.
    if (result == 0) {
      const std::optional<long> status = crossEndStatus(body);
      if (!status || *status != 200) enabled = false;
    }
  }
  LOG(INFO) << " Verify CEI step4: " << (enabled ? "1" : "0");
  return 0;
}
