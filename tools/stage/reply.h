// One answer of the stage before it goes on the wire, and the sending of it: byte ranges
// of files, the faults that bend headers (Content-Range total, ignored range) and the
// body through BodySender. Runs on the connection's worker thread.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>

#include "stage/body_source.h"
#include "stage/catalog.h"
#include "stage/faults.h"

namespace stage {

struct Reply {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  NameValues headers;
  std::shared_ptr<const BodySource> body;  // null: no body
  bool byteRanges = false;                 // a file: honour "Range"
};

Reply textReply(int status, std::string body, std::string contentType = "text/plain; charset=utf-8");
// A short HTML page naming the status.
Reply errorReply(int status, std::string_view detail = {});
Reply redirectReply(int status, const std::string& location);

// httplib applies byte ranges itself when it parsed a "Range" header; the stage answers
// ranges on its own terms, so it takes them over before answering.
void takeOverRanges(const httplib::Request& request);

// Without a board (the stage's own answers) no fault applies.
void sendReply(const httplib::Request& request, httplib::Response& response, Reply reply, const Faults& faults = {},
               const std::string& faultPath = {}, const FaultBoard* board = nullptr);

}  // namespace stage
