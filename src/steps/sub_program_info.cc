/*
 * Fills the shared lists with a URL and a local path for two sub-programs, asking the server up to
 * three times for each. A run that gets past its early exits appends one entry per index, found or
 * empty, so positions keep matching the names. Those exits come before the lists are cleared, so a
 * run with nothing to do leaves earlier results in place.
 */
#include "steps/sub_program_info.h"

#include <cstdio>
#include <filesystem>
#include <thread>

#include "config/configure.h"
#include "log/log.h"
#include "settings/settings.h"

namespace {

constexpr int kAttempts = 3;

// An index other than 0 is treated as the second sub-program: index 1 gives 304 for
// kSubProgramBuildA and 305 for another build.
int productId(int downloaderId, int index) {
  if (index == 0) return downloaderId == tables::kSubProgramBuildA ? 302 : 303;
  return downloaderId == tables::kSubProgramBuildA ? 304 : 305;
}

// A name that stays inside the package folder: not "." or "..", no separator of either system.
bool staysInFolder(const std::string& fileName) {
  return !fileName.empty() && fileName != "." && fileName != ".." &&
         fileName.find_first_of("/\\") == std::string::npos;
}

}  // namespace

std::string subProgramQueryUrl(int downloaderId, int index, bool wow64) {
  char query[256];
  std::snprintf(query, sizeof query, "/queryDownloader?LanguageId=1033&SoftWareID=%d&SiteID=1%s",
                productId(downloaderId, index), wow64 ? "&package_type=2" : "");
  return "https://" + settings::value(settings::Setting::UpdateServer) + query;
}

int GetSubProgramInfoThreadFunc(const SubProgramQuery& query) {
  std::this_thread::sleep_for(query.startDelay);
  if (!tables::isSubProgramBuild(query.downloaderId)) return 0;
  if (!query.lists || query.lists->complete()) return 0;
  if (!query.fetch) return 0;
  // append only adds at the end, so leftovers of an incomplete run must go first or the new
  // entries would land at the wrong positions.
  query.lists->clearUrlsAndPaths();

  for (int index = 0; index < 2; ++index) {
    const std::string url = subProgramQueryUrl(query.downloaderId, index, query.wow64);
    const std::string tag = " GetSubProgram" + std::to_string(index + 1);
    bool found = false;
    for (int attempt = 0; attempt < kAttempts && !found; ++attempt) {
      LOG(INFO) << tag << " begin: " << attempt << "/3";
      std::string body;
      // The transfer's result code is not looked at; an empty body is what counts as a failed
      // attempt, and the next one follows without a pause.
      query.fetch(url, body);
      if (body.empty()) continue;
      LOG(INFO) << tag << " ok: " << body.size();
      const std::string downloadUrl = CConfigure::getDownloadUrlFromXml(body);
      if (downloadUrl.empty()) continue;
      LOG(INFO) << tag << " ok: " << downloadUrl.size();
      // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name;
      // a URL ending in a slash gives an empty name, which staysInFolder refuses.
      const std::string fileName = downloadUrl.substr(downloadUrl.rfind('/') + 1);
      if (!staysInFolder(fileName)) continue;
      LOG(INFO) << tag << " ok: " << fileName.size();
      query.lists->append(downloadUrl, (std::filesystem::path(query.downloadFolder) / fileName).string());
      found = true;
    }
    // The placeholder keeps the second sub-program at position 1 when the first was not found, and
    // makes complete() false so that a later run asks again.
    if (!found) query.lists->append("", "");
  }
  return 0;
}
