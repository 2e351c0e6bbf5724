// A copy of the packed skin whose configure.xml names another installer build (its
// Downloader_id), for runs of builds whose behaviour differs, such as those with
// sub-programs. The copy is made once per call, through zip files in `scratch`.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

namespace install_test {

// The skin's bytes with Downloader_id set to `downloaderId`; empty when the skin cannot be read.
std::vector<unsigned char> skinOfBuild(std::span<const unsigned char> skin, int downloaderId,
                                       const std::filesystem::path& scratch);

}  // namespace install_test
