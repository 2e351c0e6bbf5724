/*
 * Asks a geolocation service for a CSV line and picks country, city and IP out of it. ipGeolocate
 * fetches and retries, and only an answer holding "success" reaches parseGeolocationCsv.
 */
#include "telemetry/ip_geolocation.h"

#include <vector>

#include "telemetry/http_get_text.h"

namespace weblog {
namespace {

constexpr std::size_t kFieldLimit = 255;
constexpr int kFurtherAttempts = 4;

std::string cut(std::string text) {
  if (text.size() > kFieldLimit) text.resize(kFieldLimit);
  return text;
}

}  // namespace

bool parseGeolocationCsv(const std::string& answer, GeoLocation& location) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma; (comma = answer.find(',', start)) != std::string::npos; start = comma + 1)
    fields.push_back(answer.substr(start, comma - start));
  if (fields.size() < 6) return false;
  location.country = cut(fields[1]);
  location.city = cut(fields[5]);
  location.publicIp = cut(answer.substr(start));
  return true;
}

int ipGeolocate(const std::string& serviceBase, GeoLocation& location) {
  const std::string url = serviceBase + "/csv";
  std::string answer;
  httpGetText(url, answer);
  if (answer.empty()) return 0;
  for (int attempt = 0; attempt < kFurtherAttempts && answer.find("success") == std::string::npos; ++attempt) {
    // httpGetText appends, so the old answer has to go first.
    answer.clear();
    httpGetText(url, answer);
  }
  if (answer.find("success") == std::string::npos) return -1;
  // A line with too few commas still returns 0 and leaves location unchanged.
  parseGeolocationCsv(answer, location);
  return 0;
}

}  // namespace weblog
