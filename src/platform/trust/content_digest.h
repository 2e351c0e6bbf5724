// Digests of byte ranges of a file, read in bounded chunks. Any thread.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/binary/byte_source.h"
#include "platform/trust/pe_image.h"

namespace platform::trust {

// Empty when a range cannot be read.
std::vector<std::uint8_t> digestRanges(const ByteSource& file, std::span<const ByteRange> ranges, const EVP_MD* md);
std::vector<std::uint8_t> digestBytes(std::span<const std::uint8_t> bytes, const EVP_MD* md);

}  // namespace platform::trust
