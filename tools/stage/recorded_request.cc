/*
 * Looks names up in a request's recorded pairs by a linear scan that returns the first match.
 * Header names compare without case, query parameter names exactly.
 */
#include "stage/recorded_request.h"

#include <algorithm>
#include <cctype>

namespace stage {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values, which a plain char above 0x7F can be.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string firstOf(const NameValues& pairs, std::string_view name, bool ignoreCase) {
  for (const auto& [key, value] : pairs) {
    if (ignoreCase ? sameIgnoringCase(key, name) : key == name) return value;
  }
  return {};
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const { return firstOf(headers, name, true); }

std::string RecordedRequest::param(std::string_view name) const { return firstOf(params, name, false); }

}  // namespace stage
