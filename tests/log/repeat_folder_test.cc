// Folding of repeated lines: which occurrences are written, what the count lines say, and ten
// threads writing the same lines at once.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "log/repeat_folder.h"
#include "support/log_capture.h"

namespace {

using logging::RepeatCount;
using logging::RepeatCounter;

struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::vector<bool> written;
  std::vector<std::pair<std::string, std::size_t>> repeats;
};

TEST(RepeatCounter, WritesFirstOccurrencesAndCountsTheRest) {
  const Case cases[] = {
      {"nothing", {}, {}, {}},
      {"different lines", {" a", " b", " c"}, {true, true, true}, {}},
      {"one line thrice", {" a", " a", " a"}, {true, false, false}, {{" a", 2}}},
      {"interleaved", {" a", " b", " a", " b", " a"}, {true, true, false, false, false}, {{" a", 2}, {" b", 1}}},
      {"order of first occurrence", {" b", " a", " a", " b"}, {true, true, false, false}, {{" b", 1}, {" a", 1}}},
      {"case and blanks matter", {" a", " A", "a", " a "}, {true, true, true, true}, {}},
  };
  for (const Case& c : cases) {
    RepeatCounter counter;
    std::vector<bool> written;
    for (const std::string& line : c.lines) written.push_back(counter.admit(line));
    EXPECT_EQ(written, c.written) << c.what;
    std::vector<std::pair<std::string, std::size_t>> repeats;
    for (const RepeatCount& r : counter.take()) repeats.emplace_back(r.text, r.more);
    EXPECT_EQ(repeats, c.repeats) << c.what;
    EXPECT_TRUE(counter.take().empty()) << c.what;
  }
}

TEST(RepeatCounter, StartsAfreshAfterTake) {
  RepeatCounter counter;
  EXPECT_TRUE(counter.admit(" a"));
  EXPECT_FALSE(counter.admit(" a"));
  counter.take();
  EXPECT_TRUE(counter.admit(" a"));
}

TEST(RepeatCounter, OneOffLinesMakeRoomForLaterRepeats) {
  RepeatCounter counter;
  // A long healthy download: many lines that come once, and one that came twice.
  EXPECT_TRUE(counter.admit(" twice"));
  EXPECT_FALSE(counter.admit(" twice"));
  for (std::size_t k = 0; k < 3 * RepeatCounter::kMaxTexts; ++k) EXPECT_TRUE(counter.admit(" " + std::to_string(k)));
  // Then a stall: its error still folds, and the earlier count is not lost.
  EXPECT_TRUE(counter.admit(" Curl Time out"));
  EXPECT_FALSE(counter.admit(" Curl Time out"));
  std::vector<std::pair<std::string, std::size_t>> repeats;
  for (const RepeatCount& r : counter.take()) repeats.emplace_back(r.text, r.more);
  EXPECT_EQ(repeats, (std::vector<std::pair<std::string, std::size_t>>{{" twice", 1}, {" Curl Time out", 1}}));
}

TEST(RepeatCounter, WhenEveryKeptLineRepeatsNewOnesAreWrittenNotKept) {
  RepeatCounter counter;
  for (std::size_t k = 0; k < RepeatCounter::kMaxTexts; ++k) {
    counter.admit(" " + std::to_string(k));
    counter.admit(" " + std::to_string(k));
  }
  EXPECT_TRUE(counter.admit(" one too many"));
  EXPECT_TRUE(counter.admit(" one too many"));
  EXPECT_FALSE(counter.admit(" 0"));
  EXPECT_EQ(counter.take().size(), RepeatCounter::kMaxTexts);
}

TEST(RepeatCounter, CountLines) {
  EXPECT_EQ(logging::repeatLine({" Curl Time out", 137}), " Repeated 137 more times: Curl Time out");
  EXPECT_EQ(logging::repeatLine({" [Error]: the server answered 500", 1}),
            " Repeated 1 more time: [Error]: the server answered 500");
}

// Ten workers logging the same two lines: each is written once, the counts add up, and the
// file holds whole lines only.
TEST(RepeatFolder, TenThreadsWriteOnceAndCountTheRest) {
  LogCapture log;
  {
    logging::RepeatFolder folder;
    std::vector<std::thread> workers;
    for (int w = 0; w < 10; ++w) {
      workers.emplace_back([&folder] {
        for (int k = 0; k < 100; ++k) folder.write(k % 2 == 0 ? " Curl Time out" : " Curl Connect Server Error");
      });
    }
    for (std::thread& worker : workers) worker.join();
  }  // the folder's end writes the counts
  const std::vector<std::string> lines = log.messages();
  ASSERT_EQ(lines.size(), 4u);
  // The counts follow in the order the lines first came, whichever thread came first.
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.begin() + 2),
            (std::set<std::string>{" Curl Time out", " Curl Connect Server Error"}));
  EXPECT_EQ(lines[2], logging::repeatLine({lines[0], 499}));
  EXPECT_EQ(lines[3], logging::repeatLine({lines[1], 499}));
}

}  // namespace
