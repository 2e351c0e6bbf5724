/*
 * Checks how the reporter builds, orders and delivers funnel events, using a recording web log in
 * place of the network. Queued events go to a sender thread, which first identifies the user and
 * then sends a GA4 and a universal hit for each event; synchronous events are sent beside that
 * thread and return a result. Gates in the recorder hold chosen calls, so a test can stop the
 * sender at a known point before it acts. Shutdown may give up waiting after a bound, but the
 * web-log object is given back only when no call is using it.
 */
#include "telemetry/event_reporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "recording_web_log.h"
#include "system/channel_name.h"

namespace {

ReporterFacts testFacts(std::string uiLanguageName = "English_United States") {
  ReporterFacts facts;
  facts.installerVersion = "2.7.11.1";
  facts.osText = "Windows 10 64bit";
  facts.uiLanguageName = std::move(uiLanguageName);
  // The real channel lookup is used, so the expected dimensions depend on its site table.
  facts.channelName = [](int siteId, const std::string& url) { return FuntionImpl::channelName(siteId, url); };
  return facts;
}

// A reporter over a RecordingWebLog that the test keeps (its gates set before start());
// `destroyed` tells when the reporter gave the web-log object back.
struct Fixture {
  // The sender begins work as soon as the reporter exists, so gates and results it must see have
  // to be set before this call.
  void start(bool withWebLog = true, ReporterFacts facts = testFacts(),
             std::chrono::milliseconds shutdownWait = std::chrono::seconds(3)) {
    ReporterOptions options;
    options.gaTrackingId = "UA-1-1";
    options.ga4MeasurementId = "G-TEST000001";
    options.shutdownWait = shutdownWait;
    // The reporter gets a borrowed pointer; the fixture keeps ownership, so the recorded calls can
    // still be read after the reporter is gone. Null stands for a web log that could not be
    // created.
    options.createWebLog = [this, withWebLog]() -> IWebLog* { return withWebLog ? webLog.get() : nullptr; };
    // The flag is captured as a shared pointer by value because this callback can run after the
    // reporter's destructor has returned. It deletes nothing and only records the hand-back.
    options.destroyWebLog = [destroyed = destroyed](IWebLog*) { *destroyed = true; };
    reporter = std::make_unique<EventReporter>(std::move(facts), std::move(options));
  }

  std::shared_ptr<RecordingWebLog> webLog = std::make_shared<RecordingWebLog>();
  std::shared_ptr<std::atomic<bool>> destroyed = std::make_shared<std::atomic<bool>>(false);
  // Declared last, so it is destroyed first, while the recorder it uses still exists.
  std::unique_ptr<EventReporter> reporter;
};

TEST(EventReporter, CustomDimensions) {
  // cd8 is the flag inverted: false gives 1 and true gives 0. A UI language name splits at the
  // underscore into cd6 and cd5, and "Klingon", having none, gives Unknown for both. Without a
  // context the site is 0 and the product empty.
  struct Case {
    std::string uiLanguageName;
    int siteId;
    std::string product;
    bool cd8Flag;
    bool setContext;
    std::string universal;
  } cases[] = {
      {"English_United States", 0, "", false, false,
       "&cd1=2.7.11.1&cd2=SEO&cd3=0&cd4=&cd5=United States&cd6=English&cd7=Windows 10 64bit&cd8=1"},
      {"English_United States", 336, "Wayloft", false, true,
       "&cd1=2.7.11.1&cd2=SEO&cd3=336&cd4=Wayloft&cd5=United States&cd6=English&cd7=Windows 10 64bit&cd8=1"},
      {"German_Germany", 206, "Wayloft", true, true,
       "&cd1=2.7.11.1&cd2=PPC&cd3=" + FuntionImpl::channelName(206, "") +
           "&cd4=Wayloft&cd5=Germany&cd6=German&cd7=Windows 10 64bit&cd8=0"},
      {"Klingon", 0, "", false, false,
       "&cd1=2.7.11.1&cd2=SEO&cd3=0&cd4=&cd5=Unknown&cd6=Unknown&cd7=Windows 10 64bit&cd8=1"},
  };
  for (const Case& c : cases) {
    Fixture fixture;
    fixture.start(true, testFacts(c.uiLanguageName));
    if (c.setContext) fixture.reporter->setReportContext(c.siteId, c.product, "", c.cd8Flag);
    const EventDimensions dimensions = fixture.reporter->buildDimensions();
    EXPECT_EQ(dimensions.universal, c.universal);
    std::string ga4 = c.universal;
    // The GA4 text is the universal one with "&cd" turned into "&ep.cd". The step of 6 is the
    // length of the inserted text, so the search goes on behind it.
    for (std::size_t at = 0; (at = ga4.find("&cd", at)) != std::string::npos; at += 6) ga4.replace(at, 3, "&ep.cd");
    EXPECT_EQ(dimensions.ga4, ga4);
  }
}

TEST(EventReporter, SenderIdentifiesTheUserThenSendsOldestFirstGa4BeforeUniversal) {
  Fixture fixture;
  fixture.webLog->initUserGuid = "";  // never identified: three attempts
  // Holding the sender in InitUser until both events are queued makes the order below certain
  // instead of a race.
  fixture.webLog->initUserGate.close();
  fixture.start();
  fixture.reporter->sendEvent("CrashRate", "Start", "", false);
  fixture.reporter->sendEvent("Download", "1.Launch", "", false);
  fixture.webLog->initUserGate.open();
  // The universal hit is the second of a pair, so the third one means that all three events have
  // gone out.
  ASSERT_TRUE(fixture.webLog->waitForCalls("ReportGaEvent", 3));

  const auto calls = fixture.webLog->calls();
  // Three InitUser attempts and three pairs of hits make nine calls.
  ASSERT_GE(calls.size(), 9u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(calls[i].operation, "InitUser");
  // Events queued while the user was identified go before the sender's own first event.
  const std::string expectedActions[] = {"Start", "1.Launch", "launchDownloader001"};
  for (std::size_t event = 0; event < 3; ++event) {
    // Pairs start behind the three attempts: event 1 has its GA4 hit at index 5 and its universal
    // hit at 6.
    const auto& ga4 = calls[3 + 2 * event];
    const auto& universal = calls[4 + 2 * event];
    ASSERT_EQ(ga4.operation, "ReportGa4Event");
    ASSERT_EQ(universal.operation, "ReportGaEvent");
    // The universal arguments are tracking id, product, version, category, action, label and
    // dimensions, so index 4 is the action.
    EXPECT_EQ(universal.arguments[4], expectedActions[event]);
    EXPECT_NE(universal.thread, std::this_thread::get_id());
  }
  // The GA4 hit is a single text in which the action appears twice, as cv_action and as the event
  // name en. Spaces are still unescaped at this level.
  EXPECT_EQ(calls[3].arguments[0],
            "&tid=G-TEST000001&ep.cv_productname=Downloader&ep.cv_productversion=2.7.11.1&ep.cv_category=CrashRate"
            "&ep.cv_action=Start&ep.cv_label=&en=Start&ep.cd1=2.7.11.1&ep.cd2=SEO&ep.cd3=0&ep.cd4=&ep.cd5=United States"
            "&ep.cd6=English&ep.cd7=Windows 10 64bit&ep.cd8=1");
  EXPECT_EQ(calls[4].arguments, (std::vector<std::string>{"UA-1-1", "Downloader", "2.7.11.1", "CrashRate", "Start", "",
                                                          fixture.reporter->buildDimensions().universal}));
}

TEST(EventReporter, QueuedEventsNeverWaitForTheNetworkAndSynchronousOnesGoAtOnce) {
  Fixture fixture;
  fixture.webLog->initUserGate.close();  // the sender is stuck identifying the user
  fixture.start();
  // Waiting here makes sure that the sender is already stuck before the first event is queued.
  ASSERT_TRUE(fixture.webLog->waitForCalls("InitUser", 1));
  EXPECT_EQ(fixture.reporter->sendEvent("Download", "2.DownStart", "", false), 0);

  // -3 differs from both 0 and the reporter's own -1, so it can only have come from the universal
  // hit.
  fixture.webLog->universalResult = -3;
  EXPECT_EQ(fixture.reporter->sendEvent("CrashRate", "Close", "", true), -3);
  const auto sent = fixture.webLog->callsOf("ReportGaEvent");
  // A single hit shows that the queued 2.DownStart has not overtaken the stuck sender.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].arguments[4], "Close");
  // Beside the sender, which is still stuck.
  EXPECT_NE(sent[0].thread, fixture.webLog->callsOf("InitUser")[0].thread);
  EXPECT_EQ(fixture.webLog->callsOf("ReportGa4Event").size(), 1u);
  // Lets the sender go on, so that destroying the fixture need not use up the shutdown wait.
  fixture.webLog->initUserGate.open();
}

// Start-up stuck on the network and collectors that never answer: every exit path together
// waits no longer than the bound, never the bound per hit.
TEST(EventReporter, ExitPathsWaitForTelemetryAtMostTheBoundInTotal) {
  Fixture fixture;
  fixture.webLog->initUserGate.close();
  fixture.webLog->universalGate.close();
  fixture.start(true, testFacts(), std::chrono::milliseconds(300));
  ASSERT_TRUE(fixture.webLog->waitForCalls("InitUser", 1));
  // Lets everything go long after the bound, so a run without it ends too.
  std::thread release([webLog = fixture.webLog] {
    std::this_thread::sleep_for(std::chrono::seconds(6));
    webLog->initUserGate.open();
    webLog->universalGate.open();
  });

  const auto started = std::chrono::steady_clock::now();
  // -1 tells that the hit had no result within the bound.
  EXPECT_EQ(fixture.reporter->sendEvent("CrashRate", "Close", "", true), -1);
  EXPECT_EQ(fixture.reporter->sendEvent("CrashRate", "Close", "", true), -1);
  fixture.reporter.reset();
  // Three seconds lies well above the 300 ms bound and well below the 6 seconds after which the
  // gates open, so waiting for the gates would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  release.join();
  // The hand-back happens later, once the blocked calls have returned; the loop allows 500 * 10 ms
  // = 5 seconds for it.
  for (int i = 0; i < 500 && !*fixture.destroyed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(*fixture.destroyed);
}

TEST(EventReporter, WithoutWebLogSynchronousEventsFail) {
  Fixture fixture;
  fixture.start(false);
  EXPECT_EQ(fixture.reporter->sendEvent("CrashRate", "Close", "", true), -1);
  // For a queued event 0 means accepted, not delivered, so it is returned even without a web log.
  EXPECT_EQ(fixture.reporter->sendEvent("CrashRate", "Start", "", false), 0);
}

TEST(EventReporter, ShutdownNeverReleasesTheWebLogWhileASendRuns) {
  Fixture fixture;
  fixture.webLog->universalGate.close();
  fixture.start(true, testFacts(), std::chrono::milliseconds(50));
  ASSERT_TRUE(fixture.webLog->waitForCalls("ReportGaEvent", 1));  // launchDownloader001 is on its way
  // The 50 ms bound runs out while the universal hit is still held, so the destructor returns with
  // a send in progress.
  fixture.reporter.reset();
  // Giving the object back now would pull it from under the running call; that has to wait until
  // the gate opens.
  EXPECT_FALSE(*fixture.destroyed);
  fixture.webLog->universalGate.open();
  for (int i = 0; i < 500 && !*fixture.destroyed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(*fixture.destroyed);
}

TEST(EventReporter, IdleShutdownReleasesTheWebLogAtOnce) {
  Fixture fixture;
  fixture.start();
  ASSERT_TRUE(fixture.webLog->waitForCalls("ReportGaEvent", 1));
  fixture.reporter.reset();
  // No polling here: with nothing left to send, the hand-back has to be complete when the
  // destructor returns.
  EXPECT_TRUE(*fixture.destroyed);
}

TEST(EventReporter, InstanceCanBeReplacedForTests) {
  Fixture fixture;
  fixture.start();
  // The queued start event may still be on its way; it must not race the synchronous one below.
  ASSERT_TRUE(fixture.webLog->waitForCalls("ReportGaEvent", 1));
  {
    // The inner block ends the replacement before the fixture's reporter is destroyed, so
    // instance() does not refer to it beyond that.
    EventReporter::ScopedInstanceForTesting scoped(*fixture.reporter);
    EXPECT_EQ(&EventReporter::instance(), fixture.reporter.get());
    EventReporter::instance().sendEvent("Other", "SetPath", "", true);
  }
  // A synchronous event is recorded by the time sendEvent returns, so it is the last entry.
  EXPECT_EQ(fixture.webLog->callsOf("ReportGaEvent").back().arguments[4], "SetPath");
}

}  // namespace
