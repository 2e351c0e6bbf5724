/*
 * Fills the product record from labels, clears it, prints it, and keeps the update server's answer
 * text beside it. Loading from labels resets the record, copies the labels, marks it loaded with
 * its source, and then derives the direct URL list from the two download URLs. The stored answer
 * has its own mutex, separate from the loading lock, which callers must take themselves because
 * the methods that change the fields do not.
 */
#include "config/configure.h"

#include <array>

#include "config/label_number.h"
#include "log/log.h"
#include "log/server_text.h"
#include "net/url_for_log.h"

CConfigure::CConfigure(int downloaderId, int languageId, int siteId)
    : Downloader_id(downloaderId), Site_id(siteId), Language_id(languageId) {}

// Downloader_id, Site_id, Language_id and Downloader_type keep their values, so a query made after
// a reset still has ids to send. The stored server document stays too.
int CConfigure::reset() {
  loadState = kNotLoaded;
  loadSource = kSourceNothing;
  Filesize = 0;
  Software_id = 0;
  Software_name.clear();
  Software_version.clear();
  Download_url.clear();
  Md5.clear();
  Process_name.clear();
  Install_url.clear();
  Banner_url.clear();
  Licensefile_url.clear();
  directUrlList.clear();
  return 1;
}

// A missing label counts as empty text, so a string field without a label ends up empty instead of
// keeping an older value.
int CConfigure::loadFromConfigureLabels(const ConfigureLabels& labels) {
  reset();
  Downloader_id = parseLabelInt(labels.textOr("Downloader_id"));
  Software_id = parseLabelInt(labels.textOr("Software_id"));
  Site_id = parseLabelInt(labels.textOr("Site_id"));
  Language_id = parseLabelInt(labels.textOr("Language_id"));
  Software_name = labels.textOr("Software_name");
  Software_version = labels.textOr("Software_version");
  Process_name = labels.textOr("Process_name");
  Install_url = labels.textOr("Install_url");
  Download_url = labels.textOr("Download_url");
  Extra_download_url = labels.textOr("Extra_download_url");
  Banner_url = labels.textOr("Banner_url");
  Licensefile_url = labels.textOr("Licensefile_url");
  Md5 = labels.textOr("Md5");
  Filesize = parseLabelInt64(labels.textOr("Filesize"));
  Md5_extra = labels.textOr("Md5_extra");
  Cnet_download_url = labels.textOr("Cnet_download_url");
  loadState = kLoaded;
  loadSource = kSourceConfigureXml;
  Downloader_type = 1;
  // Needs both download URLs in place. The reset at the top emptied the list, so loading twice
  // does not add the same URLs twice.
  addDirectUrls();
  return 1;
}

void CConfigure::addDirectUrls() {
  for (const std::string* url : {&Download_url, &Extra_download_url}) {
    // Duplicates are not filtered: the same non-CDN URL in both fields gives two entries.
    if (!url->empty() && !isCdnUrl(*url)) directUrlList.push_back(*url);
  }
}

int CConfigure::printContent() const {
  // Every text here is the server document's: cut and escaped like any server text.
  if (loadSource == kSourceConfigureXml) {
    LOG(INFO) << " Configure Load From File! ";
  } else if (loadSource == kSourceServer) {
    LOG(INFO) << " Configure Load From XML! ";
  } else {
    LOG(INFO) << " Configure Load From Nothing! ";
  }
  LOG(INFO) << " [File ContentLength]: " << Filesize;
  LOG(INFO) << " [Downloader Id]: " << Downloader_id;
  LOG(INFO) << " [SoftWare Id]: " << Software_id;
  LOG(INFO) << " [Site Id]: " << Site_id;
  LOG(INFO) << " [Language Id]: " << Language_id;
  LOG(INFO) << " [Software Name]: " << logging::serverText(Software_name);
  LOG(INFO) << " [Software Version]: " << logging::serverText(Software_version);
  LOG(INFO) << " [Remote Path]: " << logging::serverText(net::urlForLog(Download_url));
  LOG(INFO) << " [MD5 String]: " << logging::serverText(Md5);
  LOG(INFO) << " [Process Name]: " << logging::serverText(Process_name);
  LOG(INFO) << " [Install Url]: " << logging::serverText(net::urlForLog(Install_url));
  LOG(INFO) << " [Banner Url]: " << logging::serverText(net::urlForLog(Banner_url));
  LOG(INFO) << " [Licensefile Url]: " << logging::serverText(net::urlForLog(Licensefile_url));
  LOG(INFO) << " [Extra Download Url]: " << logging::serverText(net::urlForLog(Extra_download_url));
  LOG(INFO) << " [Cnet Download Url]: " << logging::serverText(net::urlForLog(Cnet_download_url));
  LOG(INFO) << " [MD5 Extra String]: " << logging::serverText(Md5_extra);
  return 1;
}

void CConfigure::storeDownloadInfoXml(std::string text) {
  std::lock_guard lock(documentMutex_);
  downloadInfoXml_ = std::move(text);
}

// The copy is made under the lock, so a caller can go on parsing it while another thread stores a
// newer answer.
std::optional<std::string> CConfigure::downloadInfoXmlText() const {
  std::lock_guard lock(documentMutex_);
  return downloadInfoXml_;
}

bool isCdnUrl(std::string_view url) {
  // The search covers the path as well as the host, so a file named setupdl.exe is enough to count
  // as CDN.
  return url.find("cdn.") != std::string_view::npos || url.find("dl.") != std::string_view::npos;
}

const char* productUrlLabelName(int languageIndex) {
  // The position in this table is the language index, so new names belong at the end, with the
  // array size raised to match.
  static constexpr std::array<const char*, 20> kNames{
      "product_url_english",    "product_url_japanese",   "product_url_chinesesimp", "product_url_spanish",
      "product_url_german",     "product_url_french",     "product_url_russian",     "product_url_portuguese",
      "product_url_arabic",     "product_url_italiano",   "product_url_chinesetrad", "product_url_korean",
      "product_url_nederlands", "product_url_indonesian", "product_url_turkish",     "product_url_hindi",
      "product_url_thai",       "product_url_malay",      "product_url_swedish",     "product_url_czech"};
  // Checked before the cast to an unsigned index: -1 and 20 both become 0 and give
  // product_url_english, while 19 still gives product_url_czech.
  if (languageIndex < 0 || languageIndex >= static_cast<int>(kNames.size())) languageIndex = 0;
  return kNames[static_cast<std::size_t>(languageIndex)];
}
