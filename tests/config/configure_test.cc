/*
 * Checks the CConfigure record through its life: the state after construction, loading from the
 * labels of configure.xml, the choice of direct URLs, reset and the printed log lines.
 * ConfigureXmlLabels answers label texts by name, and loadFromConfigureLabels turns them into
 * fields, marks the record loaded with its source and fills directUrlList. printContent then
 * chooses its first line by that source, while reset takes back the load state and part of the
 * fields. The last test covers the label names of the product pages.
 */
#include "config/configure.h"

#include <gtest/gtest.h>

#include "config/configure_xml_labels.h"
#include "support/log_capture.h"

namespace {

// The labels of this build's configure.xml, as the skin carries them.
constexpr const char* kBuildConfigureXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<VerticalLayout name="Product_config">
  <Label name="Downloader_id" text="327" />
  <Label name="Software_id" text="0" />
  <Label name="Site_id" text="336" />
  <Label name="Language_id" text="1033" />
  <Label name="Software_name" text="Wayloft" />
  <Label name="Software_version" text="1.0.0.0" />
  <Label name="Process_name" text="Wayloft.exe" />
  <Label name="Install_url" text="" />
  <Label name="Download_url" text="https://download.corvane.com/downloads/extra/wayloft_wayloft_64.exe" />
  <Label name="Extra_download_url" text="https://download.corvane.com/downloads/extra/wayloft_wayloft_64.exe" />
  <Label name="Banner_url" text="" />
  <Label name="Licensefile_url" text="" />
  <Label name="Md5" text="" />
  <Label name="Filesize" text="" />
  <Label name="ProductSize" text="" />
  <Label name="Cnet_download_url" text="" />
  <Label name="Md5_extra" text="" />
  <Label name="Gif_duration" text="3" />
</VerticalLayout>)";

constexpr const char* kProductUrl = "https://download.corvane.com/downloads/extra/wayloft_wayloft_64.exe";

TEST(Configure, StartsUnloadedWithTheConstructorIds) {
  // The constructor takes the downloader, the language and the site, in that order; all three are
  // plain numbers, so a swap would compile.
  const CConfigure configure(327, 1033, 336);
  EXPECT_EQ(configure.loadState, CConfigure::kNotLoaded);
  EXPECT_EQ(configure.loadSource, CConfigure::kSourceNothing);
  EXPECT_EQ(configure.Downloader_id, 327);
  EXPECT_EQ(configure.Language_id, 1033);
  EXPECT_EQ(configure.Site_id, 336);
  // 3 is the type of a record that nothing has loaded; loading the labels makes it 1, and a server
  // document can set its own.
  EXPECT_EQ(configure.Downloader_type, 3);
  EXPECT_EQ(configure.Filesize, 0);
  EXPECT_FALSE(configure.downloadInfoXmlText());
}

TEST(Configure, LoadsThisBuildsLabels) {
  // The ids start at 0 so that the 327, 1033 and 336 below can come from the labels alone.
  CConfigure configure(0, 0, 0);
  EXPECT_EQ(configure.loadFromConfigureLabels(ConfigureXmlLabels(kBuildConfigureXml)), 1);

  EXPECT_EQ(configure.loadState, CConfigure::kLoaded);
  EXPECT_EQ(configure.loadSource, CConfigure::kSourceConfigureXml);
  EXPECT_EQ(configure.Downloader_type, 1);
  EXPECT_EQ(configure.Downloader_id, 327);
  EXPECT_EQ(configure.Software_id, 0);
  EXPECT_EQ(configure.Site_id, 336);
  EXPECT_EQ(configure.Language_id, 1033);
  EXPECT_EQ(configure.Software_name, "Wayloft");
  EXPECT_EQ(configure.Software_version, "1.0.0.0");
  EXPECT_EQ(configure.Process_name, "Wayloft.exe");
  EXPECT_EQ(configure.Download_url, kProductUrl);
  EXPECT_EQ(configure.Extra_download_url, kProductUrl);
  // The label is there with an empty text, which counts as 0.
  EXPECT_EQ(configure.Filesize, 0);
  EXPECT_EQ(configure.Md5_extra, "");
  EXPECT_EQ(configure.Cnet_download_url, "");
  // The download URL comes first and the extra one second; they are equal here and both stay in
  // the list.
  EXPECT_EQ(configure.directUrlList, (std::vector<std::string>{kProductUrl, kProductUrl}));
}

TEST(Configure, MissingOrUnreadableLabelsGiveEmptyTextsAndZeros) {
  // No labels, a tag cut short, an empty text and bytes that are no XML end the same way: the
  // record counts as loaded with empty values. The ids given to the constructor are overwritten
  // with 0, whereas a server document with a bad number keeps them.
  for (const char* xml : {"<VerticalLayout/>", "<VerticalLayout><Label name=\"Site_id\"", "", "\xff\xfe garbage"}) {
    CConfigure configure(327, 1033, 336);
    configure.loadFromConfigureLabels(ConfigureXmlLabels(xml));
    EXPECT_EQ(configure.loadState, CConfigure::kLoaded) << xml;
    EXPECT_EQ(configure.Downloader_id, 0) << xml;
    EXPECT_EQ(configure.Site_id, 0) << xml;
    EXPECT_EQ(configure.Software_name, "") << xml;
    EXPECT_TRUE(configure.directUrlList.empty()) << xml;
  }
}

TEST(Configure, LabelsAreFoundAtAnyDepthAndTheFirstOfANameWins) {
  const ConfigureXmlLabels labels(R"(<Window><VerticalLayout>
      <Label name="Md5" text="first" /><HorizontalLayout><Label name="Filesize" text=" 5000000000 bytes" /></HorizontalLayout>
      <Label name="Md5" text="second" /><Label name="Md5_extra" /></VerticalLayout></Window>)");
  CConfigure configure(0, 0, 0);
  configure.loadFromConfigureLabels(labels);
  EXPECT_EQ(configure.Md5, "first");
  // The leading blank and the word after the number are ignored. The value is above 4294967295, so
  // it needs a 64-bit field.
  EXPECT_EQ(configure.Filesize, 5000000000LL);
  EXPECT_EQ(configure.Md5_extra, "");
  // A label without a text attribute answers an empty text, while a name that no label has answers
  // nothing at all. In the record both end as an empty field.
  EXPECT_EQ(labels.labelText("Md5_extra"), "");
  EXPECT_FALSE(labels.labelText("Nothing"));
}

// Each URL is judged by itself, so one CDN address does not keep the other out. An empty URL is
// skipped and leaves no blank entry in the list.
TEST(Configure, CdnUrlsStayOutOfTheDirectList) {
  struct Case {
    const char* download;
    const char* extra;
    std::vector<std::string> direct;
  } cases[] = {
      {"https://a.com/x.exe", "https://b.com/y.exe", {"https://a.com/x.exe", "https://b.com/y.exe"}},
      {"https://dl.corvane.com/x.exe", "https://b.com/y.exe", {"https://b.com/y.exe"}},
      {"https://a.com/x.exe", "https://cdn.corvane.com/y.exe", {"https://a.com/x.exe"}},
      {"", "https://b.com/y.exe", {"https://b.com/y.exe"}},
      {"", "", {}},
      // The rule looks anywhere in the URL and minds the case.
      {"https://a.com/files/dl.exe", "https://a.com/CDN.x/y.exe", {"https://a.com/CDN.x/y.exe"}},
  };
  for (const auto& c : cases) {
    CConfigure configure(0, 0, 0);
    configure.Download_url = c.download;
    configure.Extra_download_url = c.extra;
    // Called directly on a record with just the two URLs set, so the list shows this rule alone.
    configure.addDirectUrls();
    EXPECT_EQ(configure.directUrlList, c.direct) << c.download << " " << c.extra;
  }
}

TEST(Configure, ResetKeepsTheIdsTheExtraUrlsAndTheDocument) {
  CConfigure configure(327, 1033, 336);
  configure.loadFromConfigureLabels(ConfigureXmlLabels(kBuildConfigureXml));
  // The labels leave these two empty, and an empty field could not show whether reset kept it or
  // cleared it.
  configure.Md5_extra = "abc";
  configure.Cnet_download_url = "https://mirror/x.exe";
  configure.storeDownloadInfoXml("<Downloader></Downloader>");
  EXPECT_EQ(configure.reset(), 1);

  EXPECT_EQ(configure.loadState, CConfigure::kNotLoaded);
  EXPECT_EQ(configure.loadSource, CConfigure::kSourceNothing);
  EXPECT_EQ(configure.Software_name, "");
  // Download_url is cleared while Extra_download_url, below, survives; directUrlList is emptied
  // although one of its sources is still set.
  EXPECT_EQ(configure.Download_url, "");
  EXPECT_TRUE(configure.directUrlList.empty());
  EXPECT_EQ(configure.Downloader_id, 327);
  EXPECT_EQ(configure.Site_id, 336);
  // The type stays at the 1 that the labels gave and does not return to the constructor's 3.
  EXPECT_EQ(configure.Downloader_type, 1);
  EXPECT_EQ(configure.Extra_download_url, kProductUrl);
  EXPECT_EQ(configure.Md5_extra, "abc");
  EXPECT_EQ(configure.Cnet_download_url, "https://mirror/x.exe");
  // The stored document outlives the reset, so it can be parsed again without another query.
  EXPECT_EQ(configure.downloadInfoXmlText(), "<Downloader></Downloader>");
}

TEST(Configure, PrintsEveryFieldInOrder) {
  // The capture starts before the loading, and the exact comparison below therefore also shows
  // that loading from the labels logs nothing itself.
  LogCapture log;
  CConfigure configure(0, 0, 0);
  configure.loadFromConfigureLabels(ConfigureXmlLabels(kBuildConfigureXml));
  configure.Md5 = "0123abcd";
  EXPECT_EQ(configure.printContent(), 1);

  // Empty fields keep their line, so a record always prints 17 lines in this order.
  // Downloader_type and directUrlList have no line.
  const std::vector<std::string> expected{
      " Configure Load From File! ",
      " [File ContentLength]: 0",
      " [Downloader Id]: 327",
      " [SoftWare Id]: 0",
      " [Site Id]: 336",
      " [Language Id]: 1033",
      " [Software Name]: Wayloft",
      " [Software Version]: 1.0.0.0",
      std::string(" [Remote Path]: ") + kProductUrl,
      " [MD5 String]: 0123abcd",
      " [Process Name]: Wayloft.exe",
      " [Install Url]: ",
      " [Banner Url]: ",
      " [Licensefile Url]: ",
      std::string(" [Extra Download Url]: ") + kProductUrl,
      " [Cnet Download Url]: ",
      " [MD5 Extra String]: ",
  };
  EXPECT_EQ(log.messages(), expected);
}

TEST(Configure, FirstPrintedLineNamesTheSource) {
  struct Case {
    int source;
    const char* line;
  } cases[] = {{CConfigure::kSourceServer, " Configure Load From XML! "},
               {CConfigure::kSourceNothing, " Configure Load From Nothing! "},
               {7, " Configure Load From Nothing! "}};
  LogCapture log;
  for (const auto& c : cases) {
    CConfigure configure(0, 0, 0);
    configure.loadSource = c.source;
    configure.printContent();
  }
  const auto lines = log.messages();
  // One capture holds all three records at 17 lines each, so their first lines stand at 0, 17 and
  // 34.
  ASSERT_EQ(lines.size(), 3u * 17u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i * 17], cases[i].line);
}

TEST(Configure, ProductPageLabelsByLanguageIndex) {
  EXPECT_STREQ(productUrlLabelName(0), "product_url_english");
  EXPECT_STREQ(productUrlLabelName(2), "product_url_chinesesimp");
  EXPECT_STREQ(productUrlLabelName(8), "product_url_arabic");
  EXPECT_STREQ(productUrlLabelName(9), "product_url_italiano");
  EXPECT_STREQ(productUrlLabelName(19), "product_url_czech");
  // 19 is the last index with a page of its own; 20 and -1 fall outside the range and fall back to
  // the English label instead of failing.
  EXPECT_STREQ(productUrlLabelName(20), "product_url_english");
  EXPECT_STREQ(productUrlLabelName(-1), "product_url_english");
}

}  // namespace
