/*
 * Checks the names derived from a download URL, and the swap of its host, against tables of
 * expected strings. Each row of the first table goes through the stem, file name and log name
 * functions, so one URL shows how the three differ. The failing URL is printed with each mismatch.
 */
#include "config/download_names.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadNames, StemFileAndLogNames) {
  struct Case {
    const char* url;
    const char* stem;
    const char* file;  // with version 1.0.0.0
    const char* log;   // with time stamp 20261215090507042
  } cases[] = {
      {"https://download.corvane.com/downloads/extra/wayloft_wayloft_64.exe", "wayloft_wayloft_64",
       "wayloft_wayloft_64_1.0.0.0.exe", "wayloft_wayloft_64_20261215090507042.log"},
      {"https://h/x/a.b.exe", "a", "a.b_1.0.0.0.exe", "a.b_20261215090507042.log"},
      {"https://h/x/pack.apk", "pack", "pack_1.0.0.0.apk", "pack_20261215090507042.log"},
      {"https://h/x/pack.zip", "pack", "pack_1.0.0.0.apk", "pack_20261215090507042.log"},
      // No '.' after the last '/': the stem is the product's name.
      {"https://h.com/download", "Wayloft", "download_1.0.0.0.apk", "download_20261215090507042.log"},
      {"setup.exe", "Wayloft", "setup_1.0.0.0.exe", "setup_20261215090507042.log"},
      {"", "Wayloft", "_1.0.0.0.apk", "_20261215090507042.log"},
  };
  for (const auto& c : cases) {
    // The stem ends at the first dot after the last slash, while the file and log names are cut at
    // the last dot: a.b.exe gives the stem a but the file a.b_1.0.0.0.exe.
    EXPECT_EQ(downloadStem(c.url, "Wayloft"), c.stem) << c.url;
    // An .exe ending is kept; the .zip row and the rows without an extension come out as .apk.
    EXPECT_EQ(downloadFileName(c.url, "1.0.0.0"), c.file) << c.url;
    EXPECT_EQ(logFileName(c.url, "20261215090507042"), c.log) << c.url;
  }
}

// The host must match up to a slash or the end of the URL, so neither a longer host that begins
// with it nor a path segment equal to it is changed. Scheme and path stay, and the replacement may
// bring a port.
TEST(DownloadNames, DownloadHostIsReplacedOnlyWhereItIsTheHost) {
  const struct {
    const char* url;
    const char* result;
  } cases[] = {
      {"https://dl.corvane.com/a/b.exe", "https://127.0.0.1:9/a/b.exe"},
      {"http://dl.corvane.com/b.exe", "http://127.0.0.1:9/b.exe"},
      {"https://dl.corvane.com", "https://127.0.0.1:9"},
      {"https://dl.corvane.com.evil/b.exe", "https://dl.corvane.com.evil/b.exe"},
      {"https://other.com/dl.corvane.com/b.exe", "https://other.com/dl.corvane.com/b.exe"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(withDownloadHost(c.url, "dl.corvane.com", "127.0.0.1:9"), c.result) << c.url;
}

}  // namespace
