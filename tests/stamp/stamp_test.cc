// The pieces of wayloft-stamp on small real archives and PE images: the stored entry found in a
// larger file and rewritten so that minizip reads it back with a good CRC, the files it must
// refuse, the signature taken off a PE image, and the settings written into a configure.xml.
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <fstream>
#include <iterator>
#include <string>

#include "pe_signature_drop.h"
#include "stored_zip_entry.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "variant_settings.h"

namespace {

// Small archives and PE images are built here and handed to the stamp functions as byte strings.
// In the archive tests zipWith has minizip write the input, and findStoredEntry must then accept
// or refuse it; after a rewrite, unzipped lets minizip judge the result instead of the code under
// test. The signature test changes one image step by step, so its order counts: unsigned, then
// signed, then signed with bytes behind the table. The settings test takes XML text through
// reading, changing, writing and reading again.
constexpr const char* kName = "configure/configure.xml";

// A zip file with `content` under kName (stored or deflated) and one other entry.
std::string zipWith(const testing_support::TempDir& dir, const std::string& content, bool stored) {
  const std::string path = (dir / "skin.zip").string();
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  zip_fileinfo info{};
  const std::pair<std::string, std::string> entries[] = {{"a.xml", "<a/>"}, {kName, content}};
  for (const auto& [name, bytes] : entries) {
    // Method 0 stores the bytes as they are. The first entry is deflated in either case, so a
    // "stored" archive still mixes both methods and the wanted entry does not start at offset 0.
    const int method = name == kName && stored ? 0 : Z_DEFLATED;
    EXPECT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, 9), ZIP_OK);
    EXPECT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  // Closing writes the central directory, so the file is complete only after this and must not be
  // read back earlier.
  EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What minizip reads for kName from a zip file, or "CRC" when its check fails.
std::string unzipped(const testing_support::TempDir& dir, const std::string& zipBytes) {
  const std::string path = (dir / "read.zip").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before minizip opens it.
  std::ofstream(path, std::ios::binary) << zipBytes;
  unzFile zip = unzOpen(path.c_str());
  std::string out;
  // A file that does not open or has no such entry leaves the result empty, so a caller comparing
  // contents sees a mismatch and not a crash.
  if (zip && unzLocateFile(zip, kName, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
    char buffer[256];
    for (int got; (got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;) out.append(buffer, got);
    // minizip compares the CRC when the entry is closed, and only if all its bytes were read,
    // which is why the loop above runs until nothing is left.
    if (unzCloseCurrentFile(zip) == UNZ_CRCERROR) out = "CRC";
  }
  if (zip) unzClose(zip);
  return out;
}

TEST(StoredZipEntry, IsFoundInsideAProgramAndRewrittenWithAGoodCrc) {
  testing_support::TempDir dir;
  const std::string zip = zipWith(dir, "327 and room   ", true);
  // The prefix holds the four signature bytes of a local file header followed by plain text, so a
  // search that trusts the first match would stop at the wrong place.
  const std::string before = "program code PK\x03\x04 not a header";
  std::string program = before + zip + "more program";
  std::string why;
  const auto entry = stamp::findStoredEntry(program, kName, &why);
  ASSERT_TRUE(entry) << why;
  // "327 and room   " is 3+1+3+1+4 characters and three blanks, 15 in all. The new text below has
  // the same length, so nothing behind the entry moves.
  ASSERT_EQ(entry->size, 15u);
  stamp::rewriteStoredEntry(program, *entry, "512 and room   ");
  // The archive still starts at before.size() and has its old length, so this cuts out exactly the
  // bytes that minizip should accept.
  EXPECT_EQ(unzipped(dir, program.substr(before.size(), zip.size())), "512 and room   ");
  EXPECT_TRUE(stamp::findStoredEntry(program, kName, &why)) << why;
}

TEST(StoredZipEntry, RefusesWhatCannotBeRewrittenInPlace) {
  testing_support::TempDir dir;
  const std::string stored = zipWith(dir, "327 and room   ", true);
  std::string damaged = stored;
  // The content now begins with 427 while the recorded CRC still belongs to 327.
  damaged[damaged.find("327")] = '4';
  // Each reason is a fragment that must occur in the message. The file cut right after "327" has
  // lost the central directory at its end, so it is reported like a file without an archive.
  const struct {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"no archive", "just a program", "no packed"},
      {"compressed", zipWith(dir, "327 and room   ", false), "packed compressed"},
      {"two archives", stored + stored, "more than one"},
      {"cut short", stored.substr(0, stored.find("327") + 3), "no packed"},
      {"damaged", damaged, "damaged"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(stamp::findStoredEntry(c.file, kName, &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

TEST(PeSignatureDrop, TakesOffTheCertificateTableThatEndsTheFile) {
  using namespace testing_support;
  std::vector<std::uint8_t> image = buildPe(PeFormat::Pe32);
  const std::size_t unsignedSize = image.size();
  // dropSignature changes the string it is given, so each call gets its own copy and image stays
  // usable for the next step.
  std::string plain = asText(image);
  EXPECT_EQ(stamp::dropSignature(plain), stamp::SignatureDrop::Unsigned);

  // The 64 added bytes stand for the table. The entry set below gives offset unsignedSize and size
  // 64, whose sum is the new file size, so the table ends the file.
  image.resize(unsignedSize + 64, 0xAB);
  setU32(image, certificateEntryOffset(PeFormat::Pe32), static_cast<std::uint32_t>(unsignedSize));
  setU32(image, certificateEntryOffset(PeFormat::Pe32) + 4, 64);
  // A checksum other than zero is needed here, or the later comparison with 0 would not show that
  // it was cleared.
  setU32(image, kCheckSumOffset, 0x1234);
  std::string signedImage = asText(image);
  ASSERT_EQ(stamp::dropSignature(signedImage), stamp::SignatureDrop::Dropped);
  std::vector<std::uint8_t> dropped(signedImage.begin(), signedImage.end());
  EXPECT_EQ(dropped.size(), unsignedSize);
  EXPECT_EQ(getU32(dropped, certificateEntryOffset(PeFormat::Pe32)), 0u);
  EXPECT_EQ(getU32(dropped, certificateEntryOffset(PeFormat::Pe32) + 4), 0u);
  EXPECT_EQ(getU32(dropped, kCheckSumOffset), 0u);

  // A table that does not end the file is not what signing tools write.
  image.resize(image.size() + 512, 0);
  // image still has its signed headers, but the table now ends 512 bytes before the end of the
  // file.
  std::string moved = asText(image);
  EXPECT_EQ(stamp::dropSignature(moved), stamp::SignatureDrop::Malformed);
  // The literal is split because the E would otherwise be read as a further digit of the hex
  // escape.
  std::string notPe = "\x7f" "ELF a program";
  EXPECT_EQ(stamp::dropSignature(notPe), stamp::SignatureDrop::NotPe);
}

TEST(VariantSettings, AreWrittenIntoEveryLabelAndReadBack) {
  std::string xml =
      "<VerticalLayout>\n<Label name=\"Downloader_id\" text=\"327\" />\n<Label name=\"Software_id\" text=\"0\" />\n"
      "<Label name=\"Site_id\" text=\"336\" />\n<Label name=\"Language_id\" text=\"1033\" />\n"
      "<Label name=\"ProductSize\" text=\"\" />\n";
  for (const char* language : {"english", "japanese", "german", "russian", "french", "spanish", "portuguese",
                               "italiano", "chinesesimp", "chinesetrad"}) {
    xml += std::string("<Label name=\"product_url_") + language + "\" text=\"\" />\n";
  }
  xml += "</VerticalLayout>\n";
  auto settings = stamp::readSettings(xml);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->downloaderId, "327");
  settings->downloaderId = "512";
  settings->productUrl = "https://www.example.com/product";
  settings->productSize = "320 MB";
  EXPECT_EQ(stamp::refusal(*settings), "");
  ASSERT_TRUE(stamp::writeSettings(xml, *settings));
  const auto read = stamp::readSettings(xml);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->downloaderId, "512");
  EXPECT_EQ(read->productSize, "320 MB");
  EXPECT_EQ(read->productUrl, "https://www.example.com/product");
  // Reading back gives a single URL, so the text itself is searched to show that the last language
  // label received it too.
  EXPECT_NE(xml.find("product_url_chinesetrad\" text=\"https://www.example.com/product\""), std::string::npos);
  // One label alone must give no settings at all, not a partly filled result.
  EXPECT_FALSE(stamp::readSettings("<Label name=\"Downloader_id\" text=\"327\" />"));
}

}  // namespace
