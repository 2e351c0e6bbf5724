#include "steps/async_download_info.h"

#include <thread>

#include "config/configure_loading.h"

int AsyncGetCbsInfoThreadFunc(const AsyncDownloadInfo& info) {
  std::this_thread::sleep_for(info.startDelay);
  CConfigure& configure = *info.configure;
  DownloadInfoQuery query = info.query;
  {
    // The install thread may be filling the record: read its ids under its lock.
    auto lock = configure.lockForLoading();
    query.ids = DownloadInfoQueryIds{configure.Language_id, configure.Downloader_id, configure.Site_id};
  }
  configure.getDownloadInfoXml(false, query);
  parseAsyncAnswerUnlessInstallStarted(configure, *info.installStarted, [&] { configure.parseDownloadInfoXml(); });
  return 0;
}
