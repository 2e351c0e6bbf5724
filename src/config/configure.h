// CConfigure: which product this installer installs and where to get it. Filled from the
// update server's <Downloader> document or, failing that, from the skin's configure.xml
// labels. The main window owns the one instance for the life of the process.
//
// Threads: the asynchronous query thread and the install thread fill it, each while holding
// lockForLoading() (see configure_loading.h); after the install thread's printContent the
// record is only read, from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/configure_labels.h"

struct DownloadInfoQuery;

class CConfigure {
 public:
  static constexpr int kNotLoaded = 1;
  static constexpr int kLoaded = 2;
  static constexpr int kSourceNothing = 0;
  static constexpr int kSourceServer = 1;
  static constexpr int kSourceConfigureXml = 2;

  CConfigure(int downloaderId, int languageId, int siteId);
  CConfigure(const CConfigure&) = delete;
  CConfigure& operator=(const CConfigure&) = delete;

  int reset();
  int loadFromConfigureLabels(const ConfigureLabels& labels);
  int printContent() const;

  // Appends Download_url, then Extra_download_url, to directUrlList when not a CDN URL.
  void addDirectUrls();

  // The last answer text of the update server, from "<Downloader>" to "</Downloader>".
  void storeDownloadInfoXml(std::string text);
  std::optional<std::string> downloadInfoXmlText() const;

  // Asks the update server for the <Downloader> document and stores it; 1 when one was found
  // in the answer, 0 otherwise (the stored one stays). `sync` names the caller (install thread).
  int getDownloadInfoXml(bool sync, const DownloadInfoQuery& query);
  // Maps the stored document onto the record: 1 and loadState 2, or 0 and loadState 1.
  int parseDownloadInfoXml();
  // The Download_url of a <Downloader> document in an answer; empty when there is none.
  static std::string getDownloadUrlFromXml(std::string_view answer);

  // Held by whoever fills the record, so that the two loaders never interleave.
  std::unique_lock<std::mutex> lockForLoading() { return std::unique_lock(loadingMutex_); }

  int loadState = kNotLoaded;
  int loadSource = kSourceNothing;
  std::int64_t Filesize = 0;
  int Downloader_id;
  int Software_id = 0;
  int Site_id;
  int Language_id;
  int Downloader_type = 3;
  std::string Software_name;
  std::string Software_version;
  std::string Download_url;
  std::string Md5;
  std::string Process_name;
  std::string Install_url;
  std::string Banner_url;
  std::string Licensefile_url;
  std::string Extra_download_url;
  std::vector<std::string> directUrlList;
  std::string Md5_extra;
  std::string Cnet_download_url;

 private:
  std::mutex loadingMutex_;
  mutable std::mutex documentMutex_;
  std::optional<std::string> downloadInfoXml_;
};

// A URL holding "cdn." or "dl." anywhere (case matters) is served by a CDN.
bool isCdnUrl(std::string_view url);

// The configure.xml label of the product page for a language index (0..19); any other
// index counts as 0.
const char* productUrlLabelName(int languageIndex);
