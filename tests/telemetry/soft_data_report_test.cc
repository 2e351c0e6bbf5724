/*
 * Checks the JSON text that buildSoftDataReport makes from an input document and a set of machine
 * facts, and the word that proxyOverride takes from proxy.txt. The report tests parse the text
 * back and compare values, so they do not depend on its spacing. They go from a small input,
 * through one with entry and monitor fields, to input that is not a JSON object. The proxy test
 * rewrites one file in a temporary folder and reads it again after each write.
 */
#include "telemetry/soft_data_report.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include "telemetry/proxy_override.h"
#include "support/temp_dir.h"

namespace {

Json::Value parsed(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT; after a
  // failure the caller goes on with whatever was filled in.
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
  return value;
}

const weblog::SoftDataFacts kFacts{"00155D01C0DE", "0123ABCD00EF4abc8D010203A4B5C6D7", "Windows 10 x64",
                                   1765789507042};

TEST(SoftDataReport, WithoutEntryOrMonitorOnlyCommonActionsAndTimestamp) {
  const std::string text = weblog::buildSoftDataReport(R"({"pid": 12, "product": "Wayloft"})", kFacts);
  EXPECT_EQ(text.back(), '\n');
  const Json::Value report = parsed(text);
  EXPECT_EQ(report.getMemberNames(), (std::vector<std::string>{"actions", "common", "ts"}));
  EXPECT_EQ(report["ts"].asInt64(), 1765789507042);
  const Json::Value& common = report["common"];
  // The uid is the Base64 form of the MAC text: its 12 characters give 16 without padding, "001"
  // becoming "MDAx".
  EXPECT_EQ(common["uid"], "MDAxNTVEMDFDMERF");
  EXPECT_EQ(common["mac"], "00155D01C0DE");
  EXPECT_EQ(common["os"], "Win");
  EXPECT_EQ(common["os_version"], "Windows 10 x64");
  EXPECT_EQ(common["session_id"], kFacts.sessionId);
  EXPECT_EQ(common["pid"], 12);
  EXPECT_EQ(common["product"], "Wayloft");
  EXPECT_EQ(common["is_new"], 0);
  EXPECT_EQ(common["brand"], "");
  EXPECT_EQ(report["actions"]["event_type"], "");
  // The count catches a key added to or dropped from common that the lines above do not name.
  EXPECT_EQ(common.size(), 14u);
}

TEST(SoftDataReport, EntryAndMonitorWhenTheInputHasThem) {
  const Json::Value report = parsed(weblog::buildSoftDataReport(
      R"({"entry": "desktop", "monitor_type": 3, "monitor_start_time": 17657895070420,
          "monitor_main_pid": 4, "monitor_ext1": "x", "is_new": true})",
      kFacts));
  EXPECT_EQ(report["start"]["entry"], "desktop");
  const Json::Value& monitor = report["monitor"];
  EXPECT_EQ(monitor["monitor_type"], 3);
  EXPECT_EQ(monitor["guid"], "");
  EXPECT_EQ(monitor["param"]["start_time"].asInt64(), 17657895070420);
  EXPECT_EQ(monitor["param"]["error_time"].asInt64(), 0);
  EXPECT_EQ(monitor["param"]["ext"]["parent_pid"], 4);
  EXPECT_EQ(monitor["param"]["ext"]["pid"], 0);
  EXPECT_EQ(monitor["param"]["ext"]["ext_others"], "x");
  EXPECT_EQ(monitor["param"]["user_ext"], "");
  // Input values keep their JSON type.
  EXPECT_EQ(report["common"]["is_new"], true);
}

TEST(SoftDataReport, UnreadableInputGivesTheDefaults) {
  // The last two are valid JSON but not objects, and must give the same defaults as text that does
  // not parse.
  for (const char* input : {"", "{broken", "[1, 2]", "42"}) {
    const Json::Value report = parsed(weblog::buildSoftDataReport(input, weblog::SoftDataFacts{}));
    EXPECT_EQ(report["common"]["pid"], 0) << input;
    EXPECT_EQ(report["common"]["uid"], "") << input;
    EXPECT_FALSE(report.isMember("monitor")) << input;
  }
}

TEST(ProxyOverride, FirstWordOfTheFile) {
  testing_support::TempDir folder;
  EXPECT_EQ(weblog::proxyOverride(folder.path(), 254), std::nullopt);
  struct Case {
    std::string content;
    std::size_t limit;
    std::optional<std::string> expected;
  } cases[] = {
      {"\n\nproxy.lan:3128 more\n", 254, "proxy.lan:3128"},
      {"   \n", 254, std::nullopt},
      {std::string(255, 'p'), 254, std::nullopt},
      {std::string(255, 'p'), weblog::kUnlimitedProxyWord, std::string(255, 'p')},
  };
  // With 255 characters against a limit of 254 the word is refused as a whole, not cut to fit;
  // kUnlimitedProxyWord lets the same word through.
  for (const Case& c : cases) {
    testing_support::writeFile(folder / "proxy.txt", c.content);
    EXPECT_EQ(weblog::proxyOverride(folder.path(), c.limit), c.expected) << c.content;
  }
}

}  // namespace
