// The hand-over between the two loaders of CConfigure: the asynchronous query thread, which
// parses its answer only while no install has started, and the install thread, which marks
// itself started and then completes the record. Both hold the record's loading lock while
// they read or write it, so a late asynchronous parse can never overlap the install thread's
// query, parse and fallback, and the install thread always sees a finished record.
#pragma once

#include <atomic>
#include <functional>

#include "config/configure.h"

// Install thread, at its start. Sets installStarted, then: the query and parse when the record
// is not loaded, the configure.xml labels when it is still not loaded, printContent when
// loaded. Returns the final loadState.
int completeConfigureForInstall(CConfigure& configure, std::atomic<bool>& installStarted,
                                const std::function<void()>& queryAndParse, const ConfigureLabels& labels);

// Asynchronous query thread, once its query has returned: parses unless the install thread has
// started (then logs " GetDownloaderInfo(Async) abandon"). True when it parsed.
bool parseAsyncAnswerUnlessInstallStarted(CConfigure& configure, const std::atomic<bool>& installStarted,
                                          const std::function<void()>& parse);
