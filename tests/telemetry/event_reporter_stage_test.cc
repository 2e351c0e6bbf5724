// Funnel events through the real web-log component, as the stage records the two hits.
#include <gtest/gtest.h>

#include "web_log_stage_test.h"
#include "system/channel_name.h"
#include "telemetry/event_reporter.h"
#include "telemetry/web_log.h"

namespace {

class EventReporterStageTest : public WebLogStageTest {
 protected:
  std::unique_ptr<EventReporter> makeReporter(std::chrono::milliseconds shutdownWait = std::chrono::seconds(3)) {
    ReporterFacts facts;
    facts.installerVersion = "2.7.11.1";
    facts.osText = "Windows 10 64bit";
    facts.uiLanguageName = "English_United States";
    facts.channelName = [](int siteId, const std::string& url) { return FuntionImpl::channelName(siteId, url); };
    ReporterOptions options;
    options.gaTrackingId = "UA-20481632-1";
    options.ga4MeasurementId = "G-7KQ2M4N8RZ";
    options.shutdownWait = shutdownWait;
    options.createWebLog = [environment = webLogEnvironment()] { return new weblog::WebLog(environment); };
    options.destroyWebLog = [](IWebLog* webLog) { delete static_cast<weblog::WebLog*>(webLog); };
    return std::make_unique<EventReporter>(std::move(facts), std::move(options));
  }
};

TEST_F(EventReporterStageTest, BothHitsOfAQueuedEventOnTheWire) {
  auto reporter = makeReporter();
  reporter->setReportContext(336, "Wayloft", "", false);
  reporter->sendEvent("Download", "3.Downloading...", "First", false);
  ASSERT_TRUE(stage_.waitForRequests("/collect", 2, std::chrono::seconds(20)));

  // The event was queued while the sender identified the user: it goes before the sender's own.
  const auto universal = requestsTo("/collect");
  EXPECT_EQ(universal[0].body,
            "v=1&tid=UA-20481632-1&cid=5A1B2C3D00155D01C0DE&t=event&ec=Download&ea=3.Downloading...&el=First"
            "&an=Downloader&av=2.7.11.1&cd1=2.7.11.1&cd2=SEO&cd3=336&cd4=Wayloft&cd5=United States&cd6=English"
            "&cd7=Windows 10 64bit&cd8=1");
  const auto ga4 = requestsTo("/g/collect");
  ASSERT_EQ(ga4.size(), 2u);
  EXPECT_EQ(ga4[0].query,
            "v=2&_ss=1&_c=1&sid=1677653616&cid=5A1B2C3D00155D01C0DE&tid=G-7KQ2M4N8RZ&ep.cv_productname=Downloader"
            "&ep.cv_productversion=2.7.11.1&ep.cv_category=Download&ep.cv_action=3.Downloading...&ep.cv_label=First"
            "&en=3.Downloading...&ep.cd1=2.7.11.1&ep.cd2=SEO&ep.cd3=336&ep.cd4=Wayloft&ep.cd5=United%20States"
            "&ep.cd6=English&ep.cd7=Windows%2010%2064bit&ep.cd8=1");
  // The sender identified the user before its first hit.
  EXPECT_LT(requestsTo("/downloads/service/softwarelog.txt")[0].sequence, ga4[0].sequence);
  EXPECT_EQ(ga4[1].param("ep.cv_action"), "launchDownloader001");
}

TEST_F(EventReporterStageTest, CloseIsDeliveredBeforeExitWhileTheQueueIsStillFull) {
  // Every queued hit crawls; the exit event still goes out, beside the sender, within the
  // exit paths' bound (room for one slow hit, far from the whole queue's).
  stage::Faults slow;
  slow.headerDelay = std::chrono::milliseconds(300);
  stage_.setFaults("/g/collect", slow);
  auto reporter = makeReporter(std::chrono::milliseconds(1500));
  for (int i = 0; i < 20; ++i) reporter->sendEvent("Other", "Busy" + std::to_string(i), "", false);
  ASSERT_TRUE(stage_.waitForRequests("/g/collect", 1, std::chrono::seconds(20)));

  EXPECT_EQ(reporter->sendEvent("CrashRate", "Close", "", true), 0);
  reporter.reset();
  bool closeSent = false;
  for (const auto& hit : requestsTo("/collect")) closeSent |= hit.body.find("&ec=CrashRate&ea=Close&") != std::string::npos;
  EXPECT_TRUE(closeSent);
  EXPECT_LT(requestsTo("/collect").size(), 20u);
}

}  // namespace
