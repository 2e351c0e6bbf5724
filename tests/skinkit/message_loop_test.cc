// The window thread's loop: posted messages from several threads arrive in order, calls
// that wait for their answer, timers, modal boxes on the window thread and from a worker.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sample_windows.h"

namespace {

using namespace skinkit;
using skinkit_test::BoxWindow;
using skinkit_test::RecordingWindow;

class MessageLoopTest : public ::testing::Test {
 protected:
  MessageLoopTest() : app(Backend::Headless), window(app, "Main.xml") {
    skinkit_test::addSampleSkin(app);
    window.create(nullptr, "Sample");
    window.show();
  }
  Application app;
  RecordingWindow window;
};

TEST_F(MessageLoopTest, PostedMessagesKeepEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::thread> workers;
  std::atomic<int> finished{0};
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) window.postMessage(kWmUser + 1, static_cast<std::uintptr_t>(t), i);
      if (++finished == kThreads) window.post([&] { app.quit(); });
    });
  }
  app.run();
  for (auto& w : workers) w.join();
  ASSERT_EQ(window.messages.size(), static_cast<std::size_t>(kThreads * kPerThread));
  std::vector<std::intptr_t> next(kThreads, 0);
  for (const auto& [message, thread, seq] : window.messages) {
    EXPECT_EQ(message, kWmUser + 1);
    EXPECT_EQ(seq, next[thread]++) << "thread " << thread;
  }
}

TEST_F(MessageLoopTest, SendAndInvokeWaitForTheAnswer) {
  std::thread worker([&] {
    EXPECT_EQ(window.sendMessage(kWmUser + 2, 21), 42);
    std::thread::id ranOn = app.loop().invoke([] { return std::this_thread::get_id(); });
    EXPECT_NE(ranOn, std::this_thread::get_id());
    app.loop().invoke([&] { window.findControl("title")->setText("from worker"); });
    app.quit();
  });
  app.run();
  worker.join();
  EXPECT_EQ(window.findControl("title")->text(), "from worker");
  // On the window thread itself the call runs at once.
  EXPECT_EQ(app.loop().invoke([] { return 7; }), 7);
}

TEST_F(MessageLoopTest, ClosuresForAGoneWindowAreDropped) {
  bool ran = false;
  {
    RecordingWindow shortLived(app, "Box.xml");
    shortLived.create(nullptr, "Gone");
    shortLived.post([&] { ran = true; });
    shortLived.postMessage(kWmUser + 3);
  }
  app.loop().runPending();
  EXPECT_FALSE(ran);
}

TEST_F(MessageLoopTest, TimersTickUntilKilled) {
  window.setTimer(2000, 5);
  app.loop().runUntil([&] { return window.timerTicks.size() >= 3; });
  window.killTimer(2000);
  const std::size_t ticks = window.timerTicks.size();
  bool waited = false;
  app.loop().postDelayed(40, [&] { waited = true; });
  app.loop().runUntil([&] { return waited; });
  EXPECT_EQ(window.timerTicks.size(), ticks);
  EXPECT_EQ(window.timerTicks.front(), 2000u);
  // Setting a timer again restarts it rather than adding a second one.
  window.setTimer(7, 1000);
  window.setTimer(7, 5);
  EXPECT_TRUE(window.hasTimer(7));
  window.killTimer(7);
  EXPECT_FALSE(window.hasTimer(7));
}

TEST_F(MessageLoopTest, ModalBoxOnTheWindowThread) {
  BoxWindow box(app, "btn_no");
  ASSERT_TRUE(box.create(&window, "Box"));
  box.centerWindow();
  EXPECT_EQ(box.frame().left, window.frame().left + 100);  // centred over its owner
  EXPECT_EQ(box.showModal(), 2);
  // The owner took no input while the box was up and takes it again now.
  HeadlessDriver(window).click("ok_btn");
  EXPECT_EQ(window.clicks, (std::vector<std::string>{"ok_btn"}));
}

TEST_F(MessageLoopTest, OwnerTakesNoInputWhileTheBoxIsUp) {
  BoxWindow box(app);
  box.create(&window, "Box");
  box.post([&] {
    HeadlessDriver(window).click("ok_btn");
    HeadlessDriver(box).click("btn_yes");
  });
  EXPECT_EQ(box.showModal(), 1);
  EXPECT_TRUE(window.clicks.empty());
}

TEST_F(MessageLoopTest, ModalBoxRequestedFromAWorkerWaitsForTheAnswer) {
  int answer = 0;
  std::thread worker([&] {
    // The worker never touches a window: the box is made and run on the window thread.
    answer = app.loop().invoke([&] {
      BoxWindow box(app, "btn_yes");
      box.create(&window, "Box");
      return box.showModal();
    });
    window.postMessage(kWmUser + 9, static_cast<std::uintptr_t>(answer));
    window.post([&] { app.quit(); });
  });
  app.run();
  worker.join();
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(std::get<1>(window.messages[0]), 1u);
}

TEST_F(MessageLoopTest, QuitEndsANestedModalRun) {
  BoxWindow box(app);
  box.create(&window, "Box");
  box.post([&] { app.quit(); });
  EXPECT_EQ(box.showModal(), 0);
  EXPECT_TRUE(app.loop().quitRequested());
}

}  // namespace
