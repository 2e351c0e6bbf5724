/*
 * Maps each verdict to a fixed phrase of static lifetime, so callers may keep the pointer and
 * never free it.
 */
#include "platform/checked_folder.h"

namespace platform {

const char* folderTrustText(FolderTrust trust) {
  switch (trust) {
    case FolderTrust::Trusted:
      return "trusted";
    case FolderTrust::Missing:
      return "missing";
    case FolderTrust::NotAFolder:
      return "not a folder";
    case FolderTrust::Link:
      return "a link";
    case FolderTrust::ForeignOwner:
      return "owned by another user";
    case FolderTrust::OpenToOthers:
      return "open to other users";
    // Leaves the switch so that a value outside the enumerators gets a text too.
    case FolderTrust::Unreadable:
      break;
  }
  return "unreadable";
}

}  // namespace platform
