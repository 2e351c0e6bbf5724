// A whole run of a build with sub-programs (277): the real window and workflow, the stage
// answering the product's and both sub-programs' queries, real downloads and the real
// signature check. The main download fills 0..40 of the bar, the sub-programs 40..60 and
// 60..80; a sub-program whose signature does not hold is downloaded but never run.
#include <gmock/gmock.h>

#include "install_fixture.h"
#include "platform/trust/appended_signature.h"
#include "skin_of_build.h"
#include "support/log_capture.h"
#include "tables/build_numbers.h"

namespace install_test {
namespace {

using ::testing::Contains;

constexpr int kSubProgramBuild = tables::kSubProgramBuildA;
// Slow enough that the bar is seen inside each download's band.
constexpr std::uint64_t kBytesPerSecond = 1536 * 1024;

// The demo setup without its signature: still a program that would run and install.
std::string unsignedCopy(const std::string& setup) {
  const std::size_t marker = platform::trust::kModuleSignatureMagic.size();
  const std::size_t trailer = setup.size() - marker - platform::trust::kModuleSignatureTrailerSize;
  std::uint32_t signatureLength = 0;
  for (std::size_t k = trailer + 8; k < trailer + 12; ++k) {
    signatureLength = signatureLength << 8 | static_cast<unsigned char>(setup[k]);
  }
  return setup.substr(0, trailer - signatureLength);
}

// The demo setup with one byte of its signed data changed (in the section headers at the end
// of the program, which running it does not read).
std::string tamperedCopy(const std::string& setup) {
  std::string copy = setup;
  copy[unsignedCopy(setup).size() - 1] ^= 0x01;
  return copy;
}

class SubProgramRun : public InstallTest {
 protected:
  SubProgramRun() : skin_(skinOfBuild(wayloft_skin_zip(), kSubProgramBuild, temp_ / "skin")) {
    app_.addZipResource(tables::kSkinResourceId, skin_);
  }
  std::vector<unsigned char> skin_;
};

TEST_F(SubProgramRun, DownloadsBothVerifiesThemAndRunsOnlyTheSignedOne) {
  ASSERT_FALSE(skin_.empty());
  const std::string setup = readBytes(WAYLOFT_DEMO_SETUP);
  const struct {
    const char* what;
    std::string tansy;
  } cases[] = {{"unsigned", unsignedCopy(setup)}, {"tampered", tamperedCopy(setup)}};
  stage::Faults slow;
  slow.throttleBytesPerSecond = kBytesPerSecond;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing kept from the case before: every file is downloaded again.
    std::filesystem::remove_all(installDir());
    std::filesystem::remove_all(downloadPath().parent_path());
    const std::string tansyName = std::string("tansy_") + c.what + ".exe";
    serveProduct(kSetupName, {}, kSubProgramBuild);
    stage_.addFile("pellmont_setup.exe", setup);
    stage_.addFile(tansyName, c.tansy);
    for (const auto& [id, name] : {std::pair{"302", std::string("pellmont_setup.exe")}, std::pair{"304", tansyName}}) {
      stage_.setDownloader(id, {stage::DownloaderAnswer::Kind::Document, 200,
                                {{"Software_id", id}, {"Download_url", "${https}/" + name}}, "", ""});
    }
    for (const std::string& name : {std::string(kSetupName), std::string("pellmont_setup.exe"), tansyName}) {
      stage_.setFaults("/" + name, slow);
    }
    const auto before = static_cast<std::ptrdiff_t>(events_.events().size());
    boxes_.clear();
    open();
    std::vector<int> bar;
    const unsigned sampler = app_.loop().addTimer(10, [&] { bar.push_back(progress()); });
    LogCapture log;
    ASSERT_TRUE(runInstall());
    app_.loop().removeTimer(sampler);

    EXPECT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);
    const auto all = eventTexts();
    const std::vector<std::string> events(all.begin() + before, all.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), "Download/IsToolKit/0"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Download/IsToolKit/1"), 2);
    EXPECT_THAT(events, ::testing::Not(Contains("Download/IsToolKit/2")));
    const auto lines = log.messages();
    EXPECT_THAT(lines, Contains(" SubProgram Info: 0/2, 0/3"));
    EXPECT_THAT(lines, Contains(" SubProgram Info: 1/2, 0/3"));
    EXPECT_THAT(lines, ::testing::Not(Contains(::testing::HasSubstr(" SubProgram Download Fail: "))));
    EXPECT_THAT(lines, Contains(" SubProgram 1 not installed: its signature did not hold"));
    EXPECT_EQ(readBytes(std::filesystem::path(wnd_->session().downloadFolder) / tansyName), c.tansy);

    // The product and the signed sub-program are installed; the other one never ran.
    EXPECT_TRUE(std::filesystem::exists(installDir() / "Wayloft.exe"));
    EXPECT_TRUE(std::filesystem::exists(installDir() / "Pellmont Kit" / "Wayloft.exe"));
    EXPECT_FALSE(std::filesystem::exists(installDir() / "Tansy Kit"));

    // The bar: main download, then each sub-program in its own band, never back.
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end())) << ::testing::PrintToString(bar);
    const auto seenIn = [&bar](int low, int high) {
      return std::any_of(bar.begin(), bar.end(), [&](int value) { return value > low && value < high; });
    };
    EXPECT_TRUE(seenIn(0, 40)) << ::testing::PrintToString(bar);
    EXPECT_TRUE(seenIn(40, 60)) << ::testing::PrintToString(bar);
    EXPECT_TRUE(seenIn(60, 80)) << ::testing::PrintToString(bar);
    EXPECT_EQ(progress(), 100);
  }
}

}  // namespace
}  // namespace install_test
