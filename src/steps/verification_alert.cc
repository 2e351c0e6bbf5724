/*
 * Turns the two check results into a form body and posts it. The empty body of
 * verificationAlertBody is the signal that nothing failed, and it stops the post.
 */
#include "steps/verification_alert.h"

#include <cstdio>

#include "download/libcurl_tool.h"
#include "log/log.h"
#include "settings/settings.h"

std::string verificationAlertBody(int downloaderId, int loadSource, bool md5Failed, bool signatureFailed) {
  // Each format must take exactly two ints, id then load source: 277 and 1 with only md5Failed
  // give "pid=277&type=2&exception_code=MD5_Check_Fail_Cfg1".
  const char* format = nullptr;
  if (md5Failed && signatureFailed) {
    format = "pid=%d&type=2&exception_code=MD5_Hash_Check_Fail_Cfg%d";
  } else if (md5Failed) {
    format = "pid=%d&type=2&exception_code=MD5_Check_Fail_Cfg%d";
  } else if (signatureFailed) {
    format = "pid=%d&type=2&exception_code=Hash_Check_Fail_Cfg%d";
  } else {
    return {};
  }
  char body[128];
  std::snprintf(body, sizeof body, format, downloaderId, loadSource);
  return body;
}

int sendVerificationAlert(int downloaderId, int loadSource, bool md5Failed, bool signatureFailed) {
  const std::string body = verificationAlertBody(downloaderId, loadSource, md5Failed, signatureFailed);
  // This 0 equals the result of a completed transfer, so a caller can't tell the two apart.
  if (body.empty()) return 0;
  const std::string url = settings::value(settings::Setting::AlertCollector) + "/api/exception/send";
  std::string response;
  const int result = CLibcurlTool::postData(url, body, response, std::nullopt);
  LOG(INFO) << " Send error report: " << body << ", response is " << response << ", return " << result;
  return result;
}
