/*
 * Keeps the version text under a mutex; `changed` is raised after the text is stored, so whoever
 * sees it raised finds that text.
 */
#include "download/file_version.h"

void FileVersion::markChanged(const std::string& seen) {
  std::lock_guard lock(mutex_);
  seen_ = seen;
  changed = true;
}

std::string FileVersion::seenValidator() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

std::string ifRangeValue(const std::string& validator) {
  return validator.starts_with("W/") ? std::string() : validator;
}
