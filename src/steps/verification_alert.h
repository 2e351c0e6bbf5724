// The exception alert the install thread posts when a downloaded package fails its MD5 or
// signature check: one form POST to the maker's alert collector, its outcome only logged.
// Install thread.
#pragma once

#include <string>

// "pid=<downloader id>&type=2&exception_code=<kind>_Cfg<load source>", the kind naming the
// failed checks; empty when both passed.
std::string verificationAlertBody(int downloaderId, int loadSource, bool md5Failed, bool signatureFailed);

// Posts the alert (nothing when both checks passed) and logs " Send error report: ...";
// the libcurl result of the POST.
int sendVerificationAlert(int downloaderId, int loadSource, bool md5Failed, bool signatureFailed);
