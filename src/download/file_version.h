// FileVersion: which version of the remote file the bytes already written belong to, as the
// ranged requests of one download see it. Each request sends the validator in If-Range, so
// a server whose file changed answers with the whole new file instead of a range of it; the
// request that sees another version (a 200 to If-Range, or another validator) raises
// `changed`, and the controller starts the download over once no request runs.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

struct FileVersion {
  // The ETag (else Last-Modified) the bytes were fetched under; empty when the server gave
  // none. The controller sets it while no request runs.
  std::string validator;
  std::atomic<bool> changed{false};

  // A request saw another version, named by `seen` (empty when the answer named none).
  void markChanged(const std::string& seen);
  // The validator the answer that showed the change named.
  std::string seenValidator() const;

 private:
  mutable std::mutex mutex_;
  std::string seen_;
};

// The value of If-Range for a validator: none for a weak ETag, which a range may not use.
std::string ifRangeValue(const std::string& validator);
