#include "pe_signature_drop.h"

#include <cstdint>
#include <span>

#include "platform/binary/pe_headers.h"

namespace stamp {

SignatureDrop dropSignature(std::string& program) {
  const platform::MemoryByteSource source(
      std::span(reinterpret_cast<const std::uint8_t*>(program.data()), program.size()));
  platform::pe::Headers headers;
  switch (platform::pe::readHeaders(source, headers)) {
    case platform::pe::HeadersResult::Ok: break;
    case platform::pe::HeadersResult::NotPe: return SignatureDrop::NotPe;
    case platform::pe::HeadersResult::Malformed: return SignatureDrop::Malformed;
  }
  platform::pe::DataDirectory security;
  if (platform::pe::readDataDirectory(source, headers, platform::pe::kSecurityDirectory, security) !=
      platform::pe::DirectoryResult::Present) {
    return SignatureDrop::Malformed;
  }
  if (security.address == 0 && security.size == 0) return SignatureDrop::Unsigned;
  // The table's address is a file offset; it ends the file (padded to eight bytes at most).
  const std::uint64_t end = std::uint64_t{security.address} + security.size;
  if (security.address >= program.size() || end > program.size() || program.size() - end >= 8) {
    return SignatureDrop::Malformed;
  }
  program.resize(security.address);
  for (std::uint64_t i = 0; i < 8; ++i) program[security.entry + i] = 0;
  // The checksum covered the signature; signing writes a new one.
  for (std::uint64_t i = 0; i < 4; ++i) program[headers.checkSum + i] = 0;
  return SignatureDrop::Dropped;
}

}  // namespace stamp
