// ipGeolocate: the public IP, country and city as the geolocation service's CSV answer
// gives them. Blocking network calls; any thread.
#pragma once

#include <functional>
#include <string>

namespace weblog {

struct GeoLocation {
  std::string publicIp;
  std::string country;
  std::string city;
};

// Fills `location` from one CSV answer: country is the second field, city the sixth, the IP
// follows the last comma; each cut to 255 bytes. False (nothing set) under six commas.
bool parseGeolocationCsv(const std::string& answer, GeoLocation& location);

// GETs "<service>/csv"; an empty first answer ends it (0, nothing set); an answer without
// "success" is asked again up to four more times (-1 when none has it); 0 otherwise.
int ipGeolocate(const std::string& serviceBase, GeoLocation& location);

}  // namespace weblog
