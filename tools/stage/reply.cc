/*
 * Builds replies and turns them into httplib responses. The small builders layer on one another: a
 * redirect is an error page plus Location, and an error page is a text reply. sendReply then drops
 * validators if asked, settles the byte range, writes status and headers, and leaves the body to a
 * BodySender that httplib drives later. Faults act in two places: those on headers and ranges
 * here, and the rest of the set is passed on to the sender.
 */
#include "stage/reply.h"

#include <algorithm>

#include "stage/body_sender.h"
#include "stage/byte_range.h"
#include "stage/downloader_document.h"

namespace stage {
namespace {

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Codes not listed get a phrase by class: 418 gives "Client Error", 507 gives "Server Error",
    // and anything below 400 an empty phrase.
    default: return status >= 500 ? "Server Error" : status >= 400 ? "Client Error" : "";
  }
}

bool isValidator(const std::string& name) { return name == "ETag" || name == "Last-Modified"; }

// A range is served only for the version If-Range names; another one gets the whole file.
bool ifRangeHolds(const httplib::Request& request, const NameValues& headers) {
  if (!request.has_header("If-Range")) return true;
  // Compared as whole strings: the quotes of an ETag count, and a date must be the very text of
  // Last-Modified, not merely a later one.
  const std::string asked = request.get_header_value("If-Range");
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return isValidator(header.first) && header.second == asked; });
}

}  // namespace

Reply textReply(int status, std::string body, std::string contentType) {
  Reply reply;
  reply.status = status;
  reply.contentType = std::move(contentType);
  // The body owns its text, so it can outlive the handler. byteRanges stays false, so a "Range"
  // header has no effect on text replies.
  reply.body = std::make_shared<MemoryBody>(std::move(body));
  return reply;
}

Reply errorReply(int status, std::string_view detail) {
  const std::string title = std::to_string(status) + " " + std::string(reasonPhrase(status));
  std::string page = "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>";
  // The detail can carry text from the request, such as its path, so it is escaped before it
  // enters the page.
  if (!detail.empty()) page += "<p>" + escapeXml(detail) + "</p>";
  page += "</body></html>\n";
  return textReply(status, std::move(page), "text/html; charset=utf-8");
}

Reply redirectReply(int status, const std::string& location) {
  Reply reply = errorReply(status);
  reply.headers.emplace_back("Location", location);
  return reply;
}

void takeOverRanges(const httplib::Request& request) {
  // The request object is the server's own, not const at its origin; the library reads
  // `ranges` after the handler to cut the body, which the stage has already done.
  const_cast<httplib::Request&>(request).ranges.clear();
}

void sendReply(const httplib::Request& request, httplib::Response& response, Reply reply, const Faults& faults,
               const std::string& faultPath, const FaultBoard* board) {
  takeOverRanges(request);
  // Must come before the If-Range check, which searches these same headers: with the validators
  // gone no If-Range can match, and the client gets the whole body.
  if (faults.omitValidators) std::erase_if(reply.headers, [](const auto& header) { return isValidator(header.first); });
  const std::uint64_t size = reply.body ? reply.body->size() : 0;
  std::uint64_t first = 0;
  std::uint64_t length = size;
  if (reply.byteRanges) {
    response.set_header("Accept-Ranges", "bytes");
    const std::string range = request.get_header_value("Range");
    if (!range.empty() && !faults.ignoreRange && ifRangeHolds(request, reply.headers)) {
      const RangeDecision decision = decideRange(range, size);
      if (decision.kind == RangeDecision::Kind::Unsatisfiable) {
        // The refusal has byteRanges false, so the nested call skips this branch and goes no
        // deeper. Its Content-Range names the true size, without rangeTotalOffset.
        Reply refused = errorReply(416);
        refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        sendReply(request, response, std::move(refused), faults, faultPath, board);
        return;
      }
      if (decision.kind == RangeDecision::Kind::Partial) {
        // Only the announced total is bent: with size 1000 and an offset of 5 the header ends in
        // "/1005", while the bytes served stay the same.
        const auto total = static_cast<std::int64_t>(size) + faults.rangeTotalOffset;
        reply.status = 206;
        // Clamped to between 0 and the asked start, so the unchanged length cannot run past the
        // end of the body. For bytes 500-599 of 1000, a shift of -100 serves and names 400-499; a
        // shift of -700 starts at 0, and a positive one changes nothing.
        const std::int64_t shifted = std::clamp<std::int64_t>(static_cast<std::int64_t>(decision.first) + faults.rangeShift,
                                                             0, static_cast<std::int64_t>(decision.first));
        first = static_cast<std::uint64_t>(shifted);
        length = decision.length();
        response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                 std::to_string(first + length - 1) + "/" + std::to_string(total));
      }
    }
  }
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  // Also the way out for a null body, such as a 204. No sender is made here, so the body faults
  // have nothing to act on.
  if (length == 0) {
    // No provider for an empty body: httplib then writes "Content-Length: 0" itself.
    if (reply.body) response.set_header("Content-Type", reply.contentType);
    return;
  }
  BodySender sender(reply.body, first, length, faults, faultPath, board);
  // httplib calls the provider after this function has returned and announces length as
  // Content-Length, so a client can tell when a fault cuts the body short.
  response.set_content_provider(static_cast<std::size_t>(length), reply.contentType, sender.provider());
}

}  // namespace stage
