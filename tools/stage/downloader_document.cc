/*
 * Renders one downloader entry as text: its elements inside a Downloader element, between the
 * entry's own before and after texts. The kind picks the whole document or one of the broken
 * shapes.
 */
#include "stage/downloader_document.h"

namespace stage {
namespace {

// Expands before escaping, so special characters that a placeholder brings in are escaped as well.
// Names are written unchanged and must already be valid element names.
std::string elementsText(const DownloaderAnswer& answer,
                         const std::function<std::string(const std::string&)>& expand) {
  std::string text;
  for (const auto& [name, value] : answer.elements) {
    text += "<" + name + ">" + escapeXml(expand(value)) + "</" + name + ">\n";
  }
  return text;
}

}  // namespace

std::string escapeXml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    // Each input character is handled once, so the ampersands added here are not escaped again.
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string downloaderAnswerText(const DownloaderAnswer& answer,
                                 const std::function<std::string(const std::string&)>& expand) {
  using Kind = DownloaderAnswer::Kind;
  switch (answer.kind) {
    case Kind::ErrorPage:
      // A fixed page: the entry's elements and surrounding text play no part.
      return "<html><head><title>502 Bad Gateway</title></head>\n<body><h1>Bad Gateway</h1>\n"
             "<p>The upstream server did not answer.</p></body></html>\n";
    case Kind::BrokenXml:
      // The end tag is there, so the document is found, but an element is never closed.
      return answer.before + "<Downloader>\n" + elementsText(answer, expand) + "<Software_name>\n</Downloader>" +
             answer.after;
    case Kind::Truncated:
      // Only the end tag is left out; the text after the document still follows.
      return answer.before + "<Downloader>\n" + elementsText(answer, expand) + answer.after;
    case Kind::Document:
      break;
  }
  return answer.before + "<Downloader>\n" + elementsText(answer, expand) + "</Downloader>" + answer.after;
}

}  // namespace stage
