// The zipped skin as the installer links it, opened once per test, and a headless
// application to build its windows in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "language_texts.h"
#include "review_scenes.h"
#include "skinkit/application.h"
#include "skinkit/zip_archive.h"
#include "wayloft_skin_zip.h"

class SkinTest : public ::testing::Test {
 protected:
  SkinTest() : app(skinkit::Backend::Headless), archive(wayloft_skin_zip()) {
    app.addZipResource(skinreview::kSkinResource, wayloft_skin_zip());
  }

  skinreview::LanguageTexts texts(const skinreview::Language& language) {
    std::optional<skinreview::LanguageTexts> loaded = skinreview::LanguageTexts::load(archive, language.file());
    EXPECT_TRUE(loaded) << language.file();
    return loaded.value_or(skinreview::LanguageTexts());
  }

  skinkit::Application app;
  skinkit::ZipArchive archive;
};
