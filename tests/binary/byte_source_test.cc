// The bounded reader: integers in both byte orders, reads refused as a whole at the end, a
// limit on what a length read from a file may allocate, and files that cannot be read.
#include "platform/binary/byte_source.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/binary/file_byte_source.h"
#include "support/temp_dir.h"

namespace {

using platform::ByteOrder;

// Each byte is its offset plus one, so a wrong offset or order shows in the value: the two bytes
// at 0 read 0x0201 by default (little-endian) and 0x0102 big-endian.
const std::vector<std::uint8_t> kBytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

TEST(ByteSource, IntegersInBothOrders) {
  const platform::MemoryByteSource source(kBytes);
  EXPECT_EQ(source.u16(0), 0x0201);
  EXPECT_EQ(source.u16(0, ByteOrder::Big), 0x0102);
  EXPECT_EQ(source.u32(5), 0x09080706u);
  EXPECT_EQ(source.u32(1, ByteOrder::Big), 0x02030405u);
  EXPECT_EQ(source.u64(1), 0x0908070605040302u);
  EXPECT_EQ(source.u64(0, ByteOrder::Big), 0x0102030405060708u);
}

TEST(ByteSource, ReadsPastTheEndAreRefusedWhole) {
  const platform::MemoryByteSource source(kBytes);
  // With nine bytes the last offsets that still fit are 7 for u16, 5 for u32 and 1 for u64; these
  // three reads start one byte later.
  EXPECT_EQ(source.u16(8), std::nullopt);
  EXPECT_EQ(source.u32(6), std::nullopt);
  EXPECT_EQ(source.u64(2), std::nullopt);
  // The sum offset + 4 wraps round to 2, which a plain comparison with the size 9 would let
  // through.
  EXPECT_EQ(source.u32(UINT64_MAX - 1), std::nullopt);  // offset + length overflows
  std::array<std::uint8_t, 4> out{0xaa, 0xaa, 0xaa, 0xaa};
  EXPECT_FALSE(source.read(7, out));
  EXPECT_EQ(out[0], 0xaa);  // nothing written
  // An offset may equal the size but not exceed it: an empty read at 9 succeeds, while zero bytes
  // at 10 are refused below.
  EXPECT_TRUE(source.read(9, std::span<std::uint8_t>()));
  EXPECT_EQ(source.bytes(7, 2), (std::vector<std::uint8_t>{0x08, 0x09}));
  EXPECT_EQ(source.bytes(7, 3), std::nullopt);
  EXPECT_EQ(source.bytes(10, 0), std::nullopt);
}

TEST(ByteSource, LengthsAboveTheLimitAreRefused) {
  const platform::MemoryByteSource source(kBytes);
  // The third argument is the limit, and a length equal to it still passes; 5 is refused although
  // nine bytes are there.
  EXPECT_EQ(source.bytes(0, 4, 4)->size(), 4u);
  EXPECT_EQ(source.bytes(0, 5, 4), std::nullopt);
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(source.readVector(0, std::uint64_t{1} << 40, out));  // never allocated
  EXPECT_TRUE(out.empty());
}

TEST(FileByteSource, ReadsARegularFile) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir / "file", std::string(kBytes.begin(), kBytes.end()));
  const platform::FileByteSource file((dir / "file").string());
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(file.size(), kBytes.size());
  EXPECT_EQ(file.u32(5), 0x09080706u);
  EXPECT_EQ(file.u32(6), std::nullopt);
  EXPECT_EQ(file.bytes(0, kBytes.size()), kBytes);
}

TEST(FileByteSource, MissingFilesAndFoldersAreNotOpened) {
  testing_support::TempDir dir;
  const platform::FileByteSource missing((dir / "missing").string());
  EXPECT_EQ(missing.openError(), platform::FileByteSource::OpenError::NotFound);
  const platform::FileByteSource folder(dir.path().string());
  EXPECT_EQ(folder.openError(), platform::FileByteSource::OpenError::Unreadable);
  // A source that did not open acts as an empty one: its size is 0 and reads are refused.
  EXPECT_EQ(folder.size(), 0u);
  EXPECT_EQ(folder.u16(0), std::nullopt);
}

}  // namespace
