// The build and resource numbers the program, its tools and the tests share. Constant data.
#pragma once

namespace tables {

// The builds that install two add-on programs beside the product.
inline constexpr int kSubProgramBuildA = 277;
inline constexpr int kSubProgramBuildB = 278;
inline constexpr bool isSubProgramBuild(int downloaderId) {
  return downloaderId == kSubProgramBuildA || downloaderId == kSubProgramBuildB;
}

// The resource id the zipped skin is linked under.
inline constexpr int kSkinResourceId = 138;

// The product configuration in the zipped skin, stored uncompressed and padded with spaces to a
// fixed room, so that another variant's settings can be written into a built file in place.
inline constexpr const char* kConfigureEntry = "configure/configure.xml";
inline constexpr unsigned kConfigureRoom = 4096;

}  // namespace tables
