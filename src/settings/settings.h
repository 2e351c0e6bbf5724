// Every host name, id and path the installer's deployment can change, in one place.
// A setting's value is the environment variable of its name when that is set (even
// to an empty text), else the default chosen when the program was built.
// Reentrant: values are read afresh on every call, from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace settings {

enum class Setting {
  UpdateServer,
  ChinaUpdateServer,
  ProductDownloadHost,
  WebSite,
  LogServer,
  DataCollector,
  TestDataCollector,
  AlertCollector,
  FeedbackService,
  GeolocationService,
  GaCollectUrl,
  Ga4CollectUrl,
  GaTrackingId,
  Ga4MeasurementId,
  TlsCaFile,
  TrustRoots,
  RegistryDir,
  UiBackend,
  OtherProductLanguageKey,
  ProgramFilesDir,
};

struct SettingInfo {
  Setting id;
  std::string_view name;  // also the environment variable
  std::string_view builtInDefault;
  std::string_view purpose;
};

std::string value(Setting setting);

// "http://" in a build made with the WAYLOFT_PLAIN_HTTP_UPDATE_QUERY option (off by default),
// else "https://": the scheme of the update server's queries. Fixed when the program is
// built; no file or variable changes it.
const char* updateQueryScheme();
const SettingInfo& info(Setting setting);
std::span<const SettingInfo> all();

}  // namespace settings
