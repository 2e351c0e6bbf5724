// Sizing the download's output file: grown (sparse) with what was written kept, cut back to a
// shorter length, read back at offsets, and synced.
#include <gtest/gtest.h>

#include <string>

#include "platform/positioned_file.h"
#include "support/temp_dir.h"

namespace {

TEST(PositionedFile, TakesTheLengthItIsGivenAndKeepsWhatLiesBeforeIt) {
  testing_support::TempDir dir;
  const std::string where = (dir / "setup.exe").string();
  platform::PositionedFile file;
  ASSERT_TRUE(file.openForUpdate(where));
  ASSERT_EQ(file.writeAt(0, "abc", 3), 3u);
  const struct {
    std::int64_t length;
    std::string bytes;
  } cases[] = {{8, std::string("abc\0\0\0\0\0", 8)}, {2, "ab"}, {5, std::string("ab\0\0\0", 5)}};
  for (const auto& c : cases) {
    ASSERT_TRUE(file.setLength(c.length)) << c.length;
    std::int64_t size = -1;
    ASSERT_TRUE(platform::fileSize(where, size));
    EXPECT_EQ(size, c.length);
    std::string read(static_cast<std::size_t>(c.length) + 4, 'x');
    EXPECT_EQ(file.readAt(0, read.data(), read.size()), static_cast<std::size_t>(c.length));
    EXPECT_EQ(read.substr(0, static_cast<std::size_t>(c.length)), c.bytes);
  }
  EXPECT_TRUE(file.syncData());
  EXPECT_FALSE(file.outOfSpace());
}

}  // namespace
