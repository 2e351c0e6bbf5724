// The installer program as it is published, read as Windows reads it: its Authenticode
// signature holds (Wine's WinVerifyTrust checks the digest and the signature, not the root),
// and its version resource gives Explorer's properties the version 2.7.11.1 and the maker's names.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_path.h"
#include "platform/file_trust.h"

namespace {

const std::string kProgram = windows_test::hostPath(WAYLOFT_INSTALLER_EXE);
// Widened character by character, which is right for ASCII paths only. It must stay below
// kProgram, since globals in one file are initialised in order of definition.
const std::wstring kWideProgram(kProgram.begin(), kProgram.end());

TEST(PublishedProgram, CarriesAValidSignature) {
  const platform::FileTrust trust = platform::verifyFileTrust(kProgram);
  EXPECT_EQ(trust.status, platform::trust_status::kSuccess) << std::hex << trust.status;
}

// SetUp reads the whole version resource into block_, and the tests query that copy.
// VerQueryValueW returns pointers into the block, so it must not be resized while one is in use.
class VersionResource : public testing::Test {
 protected:
  void SetUp() override {
    const DWORD size = GetFileVersionInfoSizeW(kWideProgram.c_str(), nullptr);
    // A fatal failure in SetUp keeps the test body from running, so no test queries an empty
    // block.
    ASSERT_GT(size, 0u) << "no version resource in " << kProgram;
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(kWideProgram.c_str(), 0, size, block_.data()));
  }

  std::wstring text(const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    // The table is named by language and code page in hex: 0409 is US English, 04B0 is 1200,
    // Unicode.
    const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueW(block_.data(), path.c_str(), &value, &length) || length == 0) return L"(none)";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
  }

  std::vector<unsigned char> block_;
};

TEST_F(VersionResource, FixedVersionsAre2_7_11_1) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", &value, &length));
  // For the root block the length is in bytes, not characters.
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first, so 2.7 is MAKELONG(7, 2), 0x00020007, and 11.1 below is
  // 0x000B0001.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(7, 2));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(1, 11));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(7, 2));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(1, 11));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(VersionResource, StringsInUsEnglish) {
  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } cases[] = {
      {L"CompanyName", L"Corvane"},       {L"FileDescription", L"Wayloft online installer"},
      {L"FileVersion", L"2.7.11.1"},      {L"ProductName", L"Wayloft"},
      {L"ProductVersion", L"2.7.11.1"},   {L"OriginalFilename", L"Wayloft-online-setup.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.name), c.value) << std::string(c.name, c.name + wcslen(c.name));
}

TEST(PublishedProgram, IconGroup143) {
  // Mapped as data only, so none of the installer's code runs.
  HMODULE image = LoadLibraryExW(kWideProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  // EXPECT rather than ASSERT, so that a missing icon still reaches FreeLibrary.
  EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(143), MAKEINTRESOURCEW(14)), nullptr);  // RT_GROUP_ICON
  FreeLibrary(image);
}

}  // namespace
