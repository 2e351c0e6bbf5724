/*
 * Maps a site id to its label in two stages. Four ids are settled in a switch, some of them by
 * markers in the lowered URL; the others are looked up in a table, and an id found in neither
 * becomes its own decimal text.
 */
#include "system/channel_name.h"

#include <array>

#include "system/base64.h"

namespace FuntionImpl {
namespace {

struct SiteLabel {
  int siteId;
  std::string_view label;
};

// Ids may share a label, as 54 and 118 do. An id handled by the switch in channelName would never
// be reached here.
constexpr auto kPlainLabels = std::to_array<SiteLabel>({
    {1, "CV"},          {5, "Merrow"},      {6, "Tool"},       {8, "RXNET"},        {10, "RX"},
    {12, "Lindenvale"}, {14, "Card"},       {54, "ZHCN"},      {118, "ZHCN"},       {74, "OxbrookNet"},
    {90, "Gravelton"},  {93, "KWYCN"},      {127, "KWYCN"},    {133, "KWYSoftware"}, {290, "KWYSoftware"},
    {188, "Tarnel"},    {206, "MerrowNet"}, {271, "Quillon"},  {272, "Vexmere"},    {305, "QuillonNet"},
});

// Kept in Base64 as the deployment stores them.
constexpr std::string_view kPellworth = "cGVsbHdvcnRo";
constexpr std::string_view kPellworthNet = "cGVsbHdvcnRobmV0";
constexpr std::string_view kPellworthNetBing = "cGVsbHdvcnRobmV0LWJpbmc=";
constexpr std::string_view kPellworthBingMarker = "X3BlbGx3b3J0aGJpbmcu";

// The constants must stay valid Base64: one that fails to decode becomes an empty string, which as
// a label says nothing and as a marker is found in every URL.
std::string decoded(std::string_view base64) { return base64Decode(base64).value_or(std::string()); }

// Changes ASCII letters only, whatever the locale. The markers searched for in the result must
// therefore be lower case.
std::string asciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool contains(std::string_view text, std::string_view marker) { return text.find(marker) != std::string_view::npos; }

}  // namespace

std::string channelName(int siteId, std::string_view extraDownloadUrl) {
  const std::string url = asciiLowered(extraDownloadUrl);
  switch (siteId) {
    case 2:
      // Bing is tested first, so it wins when both markers occur. The character after the word
      // matters: "setup_Bing.exe" gives "Bing", but "setup_bingo.exe" falls through to "CVNET".
      if (contains(url, "_bing_") || contains(url, "_bing.")) return "Bing";
      if (contains(url, "_yahoo_") || contains(url, "_yahoo.")) return "Yahoo";
      return "CVNET";
    case 61:
      return contains(url, "_online") ? "OxbrookOnline" : "Oxbrook";
    case 66:
      return decoded(kPellworth);
    case 84:
      return contains(url, decoded(kPellworthBingMarker)) ? decoded(kPellworthNetBing) : decoded(kPellworthNet);
    default:
      break;
  }
  for (const auto& entry : kPlainLabels) {
    if (entry.siteId == siteId) return std::string(entry.label);
  }
  return std::to_string(siteId);
}

}  // namespace FuntionImpl
